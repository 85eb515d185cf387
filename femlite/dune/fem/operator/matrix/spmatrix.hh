#ifndef DUNE_FEM_OPERATOR_MATRIX_SPMATRIX_HH
#define DUNE_FEM_OPERATOR_MATRIX_SPMATRIX_HH

//! \file
//! \brief Sparse matrix operator with compressed rows, assembled element by element.
//!
//! The matrices of vector-valued Lagrange spaces here never couple components and are the same
//! for each component, so one scalar matrix over the Lagrange nodes is stored and applied to every
//! component of the point-based DoF layout (DoF R n + c for node n and component c).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/matrix/assembledoperator.hh>

namespace Dune
{
  namespace Fem
  {

    /** \brief The upper half of a symmetric scalar matrix's stencil, diagonal included.
     *
     *  Row r holds the entries start[r] to start[r + 1] - 1, the diagonal first; its entry k lies in
     *  column r + offsets[shape[r] + k]. Rows with the same column offsets share one run of them: on a
     *  structured grid a few runs serve all rows. Matrices on one stencil can share it.
     */
    struct UpperStencil
    {
      std::vector<int> start, shape, offsets;

      int rows() const { return int(start.size()) - 1; }

      //! the entry of row r in column c >= r, or -1 outside the stencil
      int find(int r, int c) const
      {
        const int* first = offsets.data() + shape[r];
        const int* last = first + (start[r + 1] - start[r]);
        const int* at = std::lower_bound(first, last, c - r);
        return at != last && *at == c - r ? start[r] + int(at - first) : -1;
      }
    };

    namespace Impl
    {
      //! Fills an UpperStencil row by row, storing each distinct run of offsets once.
      class UpperStencilBuilder
      {
      public:
        explicit UpperStencilBuilder(int rows)
        {
          stencil_.start.reserve(std::size_t(rows) + 1);
          stencil_.shape.reserve(std::size_t(rows));
          stencil_.start.push_back(0);
        }

        //! the next row's column offsets: ascending, the first 0
        void append(const int* offset, int count)
        {
          std::uint64_t hash = std::uint64_t(count);
          for (int k = 0; k < count; ++k)
            hash = (hash ^ std::uint64_t(std::uint32_t(offset[k]))) * 0x100000001b3ull;
          int shape = -1;
          const auto range = runs_.equal_range(hash);
          for (auto it = range.first; it != range.second && shape < 0; ++it)
            if (length_[it->second] == count &&
                std::equal(offset, offset + count, stencil_.offsets.begin() + it->second))
              shape = it->second;
          if (shape < 0)
          {
            shape = int(stencil_.offsets.size());
            stencil_.offsets.insert(stencil_.offsets.end(), offset, offset + count);
            runs_.emplace(hash, shape);
            length_[shape] = count;
          }
          stencil_.shape.push_back(shape);
          stencil_.start.push_back(stencil_.start.back() + count);
        }

        UpperStencil finish()
        {
          stencil_.offsets.shrink_to_fit();
          return std::move(stencil_);
        }

      private:
        UpperStencil stencil_;
        std::unordered_multimap<std::uint64_t, int> runs_; // hash of a run -> its first offset
        std::unordered_map<int, int> length_;              // first offset of a run -> its length
      };

      // dest = A arg for the upper half of a symmetric A, returning arg . dest: row r adds its entries to
      // dest[r] and their mirror images to the later rows, so dest[r] is complete once row r is done;
      // dest is cleared just ahead of the rows that write into it. With direction (arg itself), arg
      // first becomes beta arg - minus, node by node just ahead of the rows that read it. R components
      // per node; two partial sums per row shorten the dependency chains. The reference for the vector
      // kernel below.
      template <int R>
      double upperProductScalar(const UpperStencil& stencil, const double* val, const double* arg, double* dest,
                                double* direction = nullptr, double beta = 0.0, const double* minus = nullptr)
      {
        const int rows = stencil.rows();
        const int* start = stencil.start.data();
        const int* shape = stencil.shape.data();
        const int* offsets = stencil.offsets.data();
        const std::size_t n = R;
        double product[R] = {};
        int zeroed = 0;
        for (int r = 0; r < rows; ++r)
        {
          const double* own = arg + n * r;
          double* d = dest + n * r;
          const double* v = val + start[r];
          const int* off = offsets + shape[r];
          const int count = start[r + 1] - start[r];
          for (const int reach = r + off[count - 1]; zeroed <= reach; ++zeroed)
            for (std::size_t c = n * zeroed; c < n * (zeroed + 1); ++c)
            {
              dest[c] = 0.0;
              if (direction)
                direction[c] = beta * direction[c] - minus[c];
            }
          double sum[R], other[R];
          for (int c = 0; c < R; ++c)
          {
            sum[c] = v[0] * own[c];
            other[c] = 0.0;
          }
          int k = 1;
          for (; k + 1 < count; k += 2)
          {
            const double a = v[k], b = v[k + 1];
            const std::size_t o = n * off[k], p = n * off[k + 1];
            for (int c = 0; c < R; ++c)
            {
              sum[c] = a * own[o + c] + sum[c];
              other[c] = b * own[p + c] + other[c];
              d[o + c] = a * own[c] + d[o + c];
              d[p + c] = b * own[c] + d[p + c];
            }
          }
          if (k < count)
          {
            const double a = v[k];
            const std::size_t o = n * off[k];
            for (int c = 0; c < R; ++c)
            {
              sum[c] = a * own[o + c] + sum[c];
              d[o + c] = a * own[c] + d[o + c];
            }
          }
          for (int c = 0; c < R; ++c)
          {
            d[c] = d[c] + (sum[c] + other[c]);
            product[c] = own[c] * d[c] + product[c];
          }
        }
        double total = product[0];
        for (int c = 1; c < R; ++c)
          total += product[c];
        return total;
      }

#if defined(__SSE2__)
      // upperProductScalar<2> with one 2-vector per node. It is compiled for the processor's wider
      // instruction sets as well, chosen at run time; multiplications and additions stay separate
      // instructions on every target, so every target gives the bits of the reference.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
      __attribute__((target_clones("avx2", "default")))
#endif
      inline double
      upperProduct2(const int* start, const int* shape, const int* offsets, const double* val, int rows,
                    const double* arg, double* dest, double* direction, double beta, const double* minus)
      {
        __m128d product = _mm_setzero_pd();
        const __m128d scale = _mm_set1_pd(beta);
        int zeroed = 0;
        for (int r = 0; r < rows; ++r)
        {
          const double* own = arg + 2 * std::size_t(r);
          double* d = dest + 2 * std::size_t(r);
          const double* v = val + start[r];
          const int* off = offsets + shape[r];
          const int count = start[r + 1] - start[r];
          for (const int reach = r + off[count - 1]; zeroed <= reach; ++zeroed)
          {
            const std::size_t i = 2 * std::size_t(zeroed);
            _mm_storeu_pd(dest + i, _mm_setzero_pd());
            if (direction)
              _mm_storeu_pd(direction + i,
                            _mm_sub_pd(_mm_mul_pd(scale, _mm_loadu_pd(direction + i)), _mm_loadu_pd(minus + i)));
          }
          const __m128d x = _mm_loadu_pd(own);
          __m128d sum = _mm_mul_pd(_mm_set1_pd(v[0]), x), other = _mm_setzero_pd();
          int k = 1;
          for (; k + 1 < count; k += 2)
          {
            const __m128d a = _mm_set1_pd(v[k]), b = _mm_set1_pd(v[k + 1]);
            const std::size_t o = 2 * std::size_t(off[k]), p = 2 * std::size_t(off[k + 1]);
            sum = _mm_add_pd(_mm_mul_pd(a, _mm_loadu_pd(own + o)), sum);
            other = _mm_add_pd(_mm_mul_pd(b, _mm_loadu_pd(own + p)), other);
            _mm_storeu_pd(d + o, _mm_add_pd(_mm_mul_pd(a, x), _mm_loadu_pd(d + o)));
            _mm_storeu_pd(d + p, _mm_add_pd(_mm_mul_pd(b, x), _mm_loadu_pd(d + p)));
          }
          if (k < count)
          {
            const __m128d a = _mm_set1_pd(v[k]);
            const std::size_t o = 2 * std::size_t(off[k]);
            sum = _mm_add_pd(_mm_mul_pd(a, _mm_loadu_pd(own + o)), sum);
            _mm_storeu_pd(d + o, _mm_add_pd(_mm_mul_pd(a, x), _mm_loadu_pd(d + o)));
          }
          const __m128d total = _mm_add_pd(_mm_loadu_pd(d), _mm_add_pd(sum, other));
          _mm_storeu_pd(d, total);
          product = _mm_add_pd(_mm_mul_pd(x, total), product);
        }
        double parts[2];
        _mm_storeu_pd(parts, product);
        return parts[0] + parts[1];
      }
#endif

      //! the upper-half product on the fastest path for R components
      template <int R>
      double upperProduct(const UpperStencil& stencil, const double* val, const double* arg, double* dest,
                          double* direction = nullptr, double beta = 0.0, const double* minus = nullptr)
      {
#if defined(__SSE2__)
        if constexpr (R == 2)
          return upperProduct2(stencil.start.data(), stencil.shape.data(), stencil.offsets.data(), val, stencil.rows(),
                               arg, dest, direction, beta, minus);
#endif
        return upperProductScalar<R>(stencil, val, arg, dest, direction, beta, minus);
      }
    } // namespace Impl

    /** \brief Matrix traits for Lagrange spaces: the stencil of a row node is every node of every
     *         element that holds it.
     *
     *  nodes() gives the global Lagrange nodes of an element in local point order.
     */
    template <class RowSpace, class ColumnSpace = RowSpace>
    struct LagrangeMatrixTraits
    {
      typedef RowSpace RowSpaceType;
      typedef ColumnSpace ColumnSpaceType;

      //! components per node (the point-based block size)
      static const int blockSize = RowSpace::dimRange;

      template <class Space, class Entity>
      static void nodes(const Space& space, const Entity& entity, std::vector<int>& result)
      {
        const int n = space.basisFunctionSet(entity).size() / blockSize;
        result.resize(n);
        for (int k = 0; k < n; ++k)
          result[k] = int(space.mapToGlobal(entity, blockSize * k) / blockSize);
      }
    };

    template <class DomainFunction, class RangeFunction, class Traits>
    class SparseRowMatrixOperator;

    /** \brief The matrix of one element pair (rows of the range element, columns of the domain element).
     *
     *  Local indices are local DoFs: R k + c for local point k and component c. Entries between different
     *  components must be zero; entries of the second and later components are those of the first and
     *  are not stored again. A symmetric matrix holds one entry for (k, l) and (l, k): it takes the
     *  matrix of an element with itself, through addSymmetric.
     */
    class SparseRowLocalMatrix
    {
    public:
      SparseRowLocalMatrix(double* values, std::vector<int> positions, int rowNodes, int columnNodes, int blockSize,
                           bool symmetric, bool ownBlock, bool* changed)
          : values_(values), positions_(std::move(positions)), rowNodes_(rowNodes), columnNodes_(columnNodes),
            R_(blockSize), symmetric_(symmetric), ownBlock_(ownBlock), changed_(changed)
      {
      }

      int rows() const { return rowNodes_ * R_; }
      int columns() const { return columnNodes_ * R_; }

      void add(int i, int j, double value)
      {
        const int c = i % R_, d = j % R_;
        if (c != d)
        {
          if (value != 0.0)
            DUNE_THROW(NotImplemented, "coupling between components is not stored");
          return;
        }
        if (symmetric_)
          DUNE_THROW(InvalidStateException, "a symmetric matrix takes its entries in pairs (addSymmetric)");
        if (c == 0)
        {
          values_[positions_[(i / R_) * columnNodes_ + j / R_]] += value;
          *changed_ = true;
        }
      }

      //! adds value to the scalar entries of the local points (k, l) and (l, k), once where they are
      //! one entry; the local matrix must be that of an element with itself
      void addSymmetric(int k, int l, double value)
      {
        if (!ownBlock_)
          DUNE_THROW(InvalidStateException, "symmetric pairs are added to the matrix of an element with itself");
        values_[positions_[k * columnNodes_ + l]] += value;
        if (!symmetric_ && k != l)
          values_[positions_[l * columnNodes_ + k]] += value;
        *changed_ = true;
      }

      double get(int i, int j) const
      {
        if (i % R_ != j % R_)
          return 0.0;
        return values_[positions_[(i / R_) * columnNodes_ + j / R_]];
      }

    private:
      double* values_;
      std::vector<int> positions_;
      int rowNodes_, columnNodes_, R_;
      bool symmetric_, ownBlock_;
      bool* changed_; // the matrix's mark that its entries changed since its last product
    };

    /** \brief Operator held as a sparse matrix with compressed rows over the Lagrange nodes.
     *
     *  reserve() sets up the stencil of the traits, clear() zeroes the entries, localMatrix() gives the
     *  element contributions to add, and applying it overwrites the destination with A arg.
     *  reserveSymmetric() sets up a matrix that is symmetric by construction, of which only the upper
     *  half is stored.
     */
    template <class DomainFunction, class RangeFunction, class Traits>
    class SparseRowMatrixOperator : public AssembledMatrixOperator<DomainFunction>
    {
      static_assert(std::is_same<DomainFunction, RangeFunction>::value,
                    "only square operators on one function type are provided");

    public:
      typedef typename DomainFunction::DiscreteFunctionSpaceType DomainSpaceType;
      typedef typename RangeFunction::DiscreteFunctionSpaceType RangeSpaceType;
      typedef SparseRowLocalMatrix LocalMatrixType;
      static const int blockSize = Traits::blockSize;

      //! reads "Preconditioning" (int, default 0)
      SparseRowMatrixOperator(const std::string& name, const DomainSpaceType& domainSpace,
                              const RangeSpaceType& rangeSpace, const std::string& paramfile = "")
          : name_(name), domainSpace_(domainSpace), rangeSpace_(rangeSpace)
      {
        (void)paramfile;
        preconditioning_ = Parameter::getValue<int>("Preconditioning", 0);
      }

      const std::string& name() const { return name_; }
      const DomainSpaceType& domainSpace() const override { return domainSpace_; }
      const RangeSpaceType& rangeSpace() const { return rangeSpace_; }

      //! sets up the full stencil (once; later calls keep any stencil) with all entries zero
      void reserve()
      {
        if (storage_ != Storage::none)
          return;
        const int rows = int(rangeSpace_.size() / blockSize);
        std::vector<std::vector<int>> columns(rows);
        std::vector<int> nodes;
        for (const auto& entity : rangeSpace_)
        {
          Traits::nodes(rangeSpace_, entity, nodes);
          for (int a : nodes)
            columns[a].insert(columns[a].end(), nodes.begin(), nodes.end());
        }
        rowStart_.assign(rows + 1, 0);
        for (int r = 0; r < rows; ++r)
        {
          std::sort(columns[r].begin(), columns[r].end());
          columns[r].erase(std::unique(columns[r].begin(), columns[r].end()), columns[r].end());
          rowStart_[r + 1] = rowStart_[r] + int(columns[r].size());
        }
        columns_.resize(rowStart_[rows]);
        for (int r = 0; r < rows; ++r)
          std::copy(columns[r].begin(), columns[r].end(), columns_.begin() + rowStart_[r]);
        values_.assign(columns_.size(), 0.0);
        storage_ = Storage::full;
        changed_ = true;
      }

      //! sets up the upper half of the stencil (once; later calls keep any stencil) with all entries
      //! zero, for a matrix that is symmetric by construction
      void reserveSymmetric()
      {
        if (storage_ != Storage::none)
          return;
        upper_ = std::make_shared<const UpperStencil>(symmetricStencil());
        upperValues_.assign(upper_->start.back(), 0.0);
        storage_ = Storage::symmetric;
        changed_ = true;
      }

      //! reserveSymmetric() on the stencil of other, a symmetric matrix on the same spaces: both then
      //! hold one copy of it
      void reserveSymmetric(const SparseRowMatrixOperator& other)
      {
        if (storage_ != Storage::none)
          return;
        if (other.storage_ != Storage::symmetric || &other.rangeSpace_ != &rangeSpace_ ||
            &other.domainSpace_ != &domainSpace_)
          DUNE_THROW(InvalidStateException,
                     "matrix '" << name_ << "' cannot take the stencil of matrix '" << other.name_ << "'");
        upper_ = other.upper_;
        upperValues_.assign(upper_->start.back(), 0.0);
        storage_ = Storage::symmetric;
        changed_ = true;
      }

      void clear()
      {
        std::fill(values_.begin(), values_.end(), 0.0);
        if (storage_ == Storage::symmetric)
          std::fill(upperValues_.begin(), upperValues_.end(), 0.0);
        changed_ = true;
      }

      //! the matrix block of rowEntity's DoFs against colEntity's DoFs, for adding
      template <class RowEntity, class ColumnEntity>
      LocalMatrixType localMatrix(const RowEntity& rowEntity, const ColumnEntity& colEntity)
      {
        if (storage_ == Storage::none)
          DUNE_THROW(InvalidStateException, "matrix '" << name_ << "' used before reserve()");
        Traits::nodes(rangeSpace_, rowEntity, rowNodes_);
        Traits::nodes(domainSpace_, colEntity, colNodes_);
        const bool symmetric = storage_ == Storage::symmetric;
        const bool ownBlock = rowNodes_ == colNodes_;
        if (symmetric && !ownBlock)
          DUNE_THROW(NotImplemented,
                     "symmetric matrix '" << name_ << "' takes only the matrix of an element with itself");
        std::vector<int> positions(rowNodes_.size() * colNodes_.size());
        for (std::size_t k = 0; k < rowNodes_.size(); ++k)
          for (std::size_t l = 0; l < colNodes_.size(); ++l)
          {
            const int at =
                symmetric ? upper_->find(std::min(rowNodes_[k], colNodes_[l]), std::max(rowNodes_[k], colNodes_[l]))
                          : find(rowNodes_[k], colNodes_[l]);
            if (at < 0)
              DUNE_THROW(InvalidStateException, "entry outside the stencil of matrix '" << name_ << "'");
            positions[k * colNodes_.size() + l] = at;
          }
        return LocalMatrixType(symmetric ? upperValues_.data() : values_.data(), std::move(positions),
                               int(rowNodes_.size()), int(colNodes_.size()), blockSize, symmetric, ownBlock, &changed_);
      }

      //! dest = A arg
      void operator()(const DomainFunction& arg, RangeFunction& dest) const override
      {
        apply(arg.leakPointer(), dest.leakPointer());
      }

      //! dest = A arg on raw DoF arrays
      void apply(const double* arg, double* dest) const { applyRows(arg, dest, false); }

      //! true when the entries are exactly symmetric; the products then read only the upper half
      bool symmetric() const
      {
        prepare();
        return symmetric_;
      }

      //! dest = A arg, returning arg . dest
      double applyDot(const DomainFunction& arg, RangeFunction& dest) const override
      {
        return applyRows(arg.leakPointer(), dest.leakPointer(), true);
      }

      //! p = beta p - r, then dest = A p, returning p . dest; a symmetric matrix updates p in the same pass
      double directionApplyDot(double beta, DomainFunction& p, const DomainFunction& r,
                               RangeFunction& dest) const override
      {
        prepare();
        if (!symmetric_)
          return AssembledMatrixOperator<DomainFunction>::directionApplyDot(beta, p, r, dest);
        return Impl::upperProduct<blockSize>(*upper_, upperValues_.data(), p.leakPointer(), dest.leakPointer(),
                                             p.leakPointer(), beta, r.leakPointer());
      }

      void extractDiagonal(DomainFunction& diag) const override
      {
        double* d = diag.leakPointer();
        const int rows = int(rangeSpace_.size() / blockSize);
        for (int r = 0; r < rows; ++r)
        {
          double v = 0.0;
          if (storage_ == Storage::symmetric)
            v = upperValues_[upper_->start[r]];
          else if (storage_ == Storage::full)
            for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
              if (columns_[e] == r)
                v = values_[e];
          for (int c = 0; c < blockSize; ++c)
            d[std::size_t(blockSize) * r + c] = v;
        }
      }

    private:
      enum class Storage
      {
        none,
        full,
        symmetric
      };

      // the entry of row r in column c of the full stencil, or -1
      int find(int r, int c) const
      {
        const int* first = columns_.data() + rowStart_[r];
        const int* last = columns_.data() + rowStart_[r + 1];
        const int* at = std::lower_bound(first, last, c);
        return at != last && *at == c ? int(at - columns_.data()) : -1;
      }

      // The columns >= r of each row r, from the traits' element nodes: counted, filled into one array,
      // then sorted and made unique row by row.
      UpperStencil symmetricStencil() const
      {
        const int rows = int(rangeSpace_.size() / blockSize);
        std::vector<int> nodes;
        std::vector<std::size_t> first(std::size_t(rows) + 1, 0);
        for (const auto& entity : rangeSpace_)
        {
          Traits::nodes(rangeSpace_, entity, nodes);
          for (int a : nodes)
            for (int b : nodes)
              first[a + 1] += b >= a;
        }
        for (int r = 0; r < rows; ++r)
          first[r + 1] += first[r] + 1; // room for the diagonal, which every row stores
        std::vector<int> columns(first[rows]);
        std::vector<std::size_t> fill(first.begin(), first.end() - 1);
        for (int r = 0; r < rows; ++r)
          columns[fill[r]++] = r;
        for (const auto& entity : rangeSpace_)
        {
          Traits::nodes(rangeSpace_, entity, nodes);
          for (int a : nodes)
            for (int b : nodes)
              if (b >= a)
                columns[fill[a]++] = b;
        }
        fill.clear();
        fill.shrink_to_fit();

        Impl::UpperStencilBuilder builder(rows);
        for (int r = 0; r < rows; ++r)
        {
          int* begin = columns.data() + first[r];
          int* end = columns.data() + first[r + 1];
          std::sort(begin, end);
          end = std::unique(begin, end);
          for (int* c = begin; c != end; ++c)
            *c -= r;
          builder.append(begin, int(end - begin));
        }
        return builder.finish();
      }

      // dest = A arg row by row; with dot, also the sum of arg . dest
      double applyRows(const double* arg, double* dest, bool dot) const
      {
        prepare();
        if (symmetric_)
          return Impl::upperProduct<blockSize>(*upper_, upperValues_.data(), arg, dest);
        const int rows = int(rangeSpace_.size() / blockSize);
        if (storage_ == Storage::none)
        {
          std::fill(dest, dest + std::size_t(blockSize) * rows, 0.0);
          return 0.0;
        }
        const int* col = columns_.data();
        const double* val = values_.data();
        double product[blockSize] = {};
        for (int r = 0; r < rows; ++r)
        {
          // two partial sums per component shorten the dependency chains
          double even[blockSize] = {}, odd[blockSize] = {};
          int e = rowStart_[r];
          const int end = rowStart_[r + 1];
          for (; e + 1 < end; e += 2)
          {
            const double a = val[e], b = val[e + 1];
            const double* x = arg + std::size_t(blockSize) * col[e];
            const double* y = arg + std::size_t(blockSize) * col[e + 1];
            for (int c = 0; c < blockSize; ++c)
            {
              even[c] += a * x[c];
              odd[c] += b * y[c];
            }
          }
          if (e < end)
          {
            const double a = val[e];
            const double* x = arg + std::size_t(blockSize) * col[e];
            for (int c = 0; c < blockSize; ++c)
              even[c] += a * x[c];
          }
          double* d = dest + std::size_t(blockSize) * r;
          const double* own = arg + std::size_t(blockSize) * r;
          for (int c = 0; c < blockSize; ++c)
          {
            d[c] = even[c] + odd[c];
            if (dot)
              product[c] += own[c] * d[c];
          }
        }
        double sum = 0.0;
        for (int c = 0; c < blockSize; ++c)
          sum += product[c];
        return sum;
      }

      // A symmetric matrix is ready as it is. A full one, after a change: if its entries are exactly
      // symmetric, a copy of the upper half halves what a product reads.
      void prepare() const
      {
        if (storage_ == Storage::symmetric)
        {
          symmetric_ = true;
          return;
        }
        if (!changed_ || storage_ != Storage::full)
          return;
        changed_ = false;
        symmetric_ = false;
        upperValues_.clear();
        const int rows = int(rowStart_.size()) - 1;
        for (int r = 0; r < rows; ++r)
          for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
          {
            const int at = find(columns_[e], r);
            if (at < 0 || values_[at] != values_[e])
              return;
          }
        if (!upper_)
        {
          Impl::UpperStencilBuilder builder(rows);
          std::vector<int> offsets;
          for (int r = 0; r < rows; ++r)
          {
            offsets.assign(1, 0);
            for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
              if (columns_[e] > r)
                offsets.push_back(columns_[e] - r);
            builder.append(offsets.data(), int(offsets.size()));
          }
          upper_ = std::make_shared<const UpperStencil>(builder.finish());
        }
        upperValues_.assign(upper_->start.back(), 0.0);
        for (int r = 0; r < rows; ++r)
        {
          const int at = find(r, r);
          if (at >= 0)
            upperValues_[upper_->start[r]] = values_[at];
          int k = upper_->start[r] + 1;
          for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
            if (columns_[e] > r)
              upperValues_[k++] = values_[e];
        }
        symmetric_ = true;
      }

    public:
      //! the stored scalar matrix of a matrix reserved with reserve(): row r's entries are values()[k]
      //! in columns()[k] for k in [rowStart()[r], rowStart()[r+1])
      const std::vector<int>& rowStart() const { return rowStart_; }
      const std::vector<int>& columns() const { return columns_; }
      const std::vector<double>& values() const { return values_; }

      //! the upper half that the products read, of a matrix that is symmetric(): row r's entries are
      //! upperValues()[k] for k in [upperStencil().start[r], upperStencil().start[r+1])
      const UpperStencil& upperStencil() const
      {
        if (!symmetric())
          DUNE_THROW(InvalidStateException, "matrix '" << name_ << "' is not symmetric");
        return *upper_;
      }
      const std::vector<double>& upperValues() const
      {
        upperStencil();
        return upperValues_;
      }

      void communicate() const {}

    private:
      std::string name_;
      const DomainSpaceType& domainSpace_;
      const RangeSpaceType& rangeSpace_;
      int preconditioning_ = 0;
      Storage storage_ = Storage::none;
      // the full stencil and its entries (reserve())
      std::vector<int> rowStart_, columns_;
      std::vector<double> values_;
      std::vector<int> rowNodes_, colNodes_;
      // the upper half: the entries of a symmetric matrix (reserveSymmetric()), or the copy that
      // prepare() makes of an exactly symmetric full matrix after each change
      mutable bool changed_ = true, symmetric_ = false;
      mutable std::shared_ptr<const UpperStencil> upper_;
      mutable std::vector<double> upperValues_;
    };

  } // namespace Fem
} // namespace Dune

#endif
