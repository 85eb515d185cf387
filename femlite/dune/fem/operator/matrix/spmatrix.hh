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
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/matrix/assembledoperator.hh>

namespace Dune
{
  namespace Fem
  {

#if defined(__SSE2__)
    namespace Impl
    {
      // Upper-half product for two components (the wind field's case), one 2-vector per node: row r's
      // entries (diagonal first) with column offsets from r. Returns arg . dest. The body is compiled
      // twice: with multiply-add instructions where the processor has them, and without.
#define DUNE_FEM_SPMATRIX_UPPER_PRODUCT2(MADD)                                                       \
      __m128d product = _mm_setzero_pd();                                                           \
      int zeroed = 0; /* dest is cleared just ahead of the rows that write into it */               \
      for (int r = 0; r < rows; ++r)                                                                \
      {                                                                                             \
        const double* own = arg + 2 * std::size_t(r);                                               \
        double* d = dest + 2 * std::size_t(r);                                                      \
        const __m128d x = _mm_loadu_pd(own);                                                        \
        int e = start[r];                                                                           \
        const int end = start[r + 1];                                                               \
        for (const int reach = r + offset[end - 1]; zeroed <= reach; ++zeroed)                      \
          _mm_storeu_pd(dest + 2 * std::size_t(zeroed), _mm_setzero_pd());                          \
        __m128d sum = _mm_mul_pd(_mm_set1_pd(val[e]), x), other = _mm_setzero_pd();                \
        for (++e; e + 1 < end; e += 2)                                                              \
        {                                                                                           \
          const __m128d a = _mm_set1_pd(val[e]), b = _mm_set1_pd(val[e + 1]);                       \
          const std::size_t o = 2 * std::size_t(offset[e]), p = 2 * std::size_t(offset[e + 1]);     \
          sum = MADD(a, _mm_loadu_pd(own + o), sum);                                                \
          other = MADD(b, _mm_loadu_pd(own + p), other);                                            \
          _mm_storeu_pd(d + o, MADD(a, x, _mm_loadu_pd(d + o)));                                    \
          _mm_storeu_pd(d + p, MADD(b, x, _mm_loadu_pd(d + p)));                                    \
        }                                                                                           \
        if (e < end)                                                                                \
        {                                                                                           \
          const __m128d a = _mm_set1_pd(val[e]);                                                    \
          const std::size_t o = 2 * std::size_t(offset[e]);                                         \
          sum = MADD(a, _mm_loadu_pd(own + o), sum);                                                \
          _mm_storeu_pd(d + o, MADD(a, x, _mm_loadu_pd(d + o)));                                    \
        }                                                                                           \
        const __m128d total = _mm_add_pd(_mm_loadu_pd(d), _mm_add_pd(sum, other));                  \
        _mm_storeu_pd(d, total);                                                                    \
        product = MADD(x, total, product);                                                          \
      }                                                                                             \
      double parts[2];                                                                              \
      _mm_storeu_pd(parts, product);                                                                \
      return parts[0] + parts[1];

#define DUNE_FEM_SPMATRIX_MADD_PLAIN(a, b, c) _mm_add_pd(_mm_mul_pd(a, b), c)

      inline double upperProduct2(const int* start, const std::uint16_t* offset, const double* val, int rows,
                                  const double* arg, double* dest)
      {
        DUNE_FEM_SPMATRIX_UPPER_PRODUCT2(DUNE_FEM_SPMATRIX_MADD_PLAIN)
      }

      __attribute__((target("avx2,fma"))) inline double upperProduct2Fma(const int* start, const std::uint16_t* offset,
                                                                           const double* val, int rows,
                                                                           const double* arg, double* dest)
      {
        DUNE_FEM_SPMATRIX_UPPER_PRODUCT2(_mm_fmadd_pd)
      }

#undef DUNE_FEM_SPMATRIX_MADD_PLAIN
#undef DUNE_FEM_SPMATRIX_UPPER_PRODUCT2

      inline bool hasFma()
      {
        static const bool fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        return fma;
      }
    } // namespace Impl
#endif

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
     *  are not stored again.
     */
    class SparseRowLocalMatrix
    {
    public:
      SparseRowLocalMatrix(double* values, std::vector<int> positions, int rowNodes, int columnNodes, int blockSize,
                           bool* changed)
      : values_(values), positions_(std::move(positions)), rowNodes_(rowNodes), columnNodes_(columnNodes), R_(blockSize),
        changed_(changed)
      {}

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
        if (c == 0)
        {
          values_[positions_[(i / R_) * columnNodes_ + j / R_]] += value;
          *changed_ = true;
        }
      }

      //! adds value to the scalar entry of local row point k and local column point l
      void addScalar(int k, int l, double value)
      {
        values_[positions_[k * columnNodes_ + l]] += value;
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
      bool* changed_;  // the matrix's mark that its entries changed since its last product
    };

    /** \brief Operator held as a sparse matrix with compressed rows over the Lagrange nodes.
     *
     *  reserve() sets up the stencil of the traits, clear() zeroes the entries, localMatrix() gives the
     *  element contributions to add, and applying it overwrites the destination with A arg.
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

      //! sets up the stencil (once; later calls keep it) with all entries zero
      void reserve()
      {
        if (reserved_)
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
        reserved_ = true;
        changed_ = true;
      }

      void clear()
      {
        std::fill(values_.begin(), values_.end(), 0.0);
        changed_ = true;
      }

      //! the matrix block of rowEntity's DoFs against colEntity's DoFs, for adding
      template <class RowEntity, class ColumnEntity>
      LocalMatrixType localMatrix(const RowEntity& rowEntity, const ColumnEntity& colEntity)
      {
        if (!reserved_)
          DUNE_THROW(InvalidStateException, "matrix '" << name_ << "' used before reserve()");
        Traits::nodes(rangeSpace_, rowEntity, rowNodes_);
        Traits::nodes(domainSpace_, colEntity, colNodes_);
        std::vector<int> positions(rowNodes_.size() * colNodes_.size());
        for (std::size_t k = 0; k < rowNodes_.size(); ++k)
        {
          const int* first = columns_.data() + rowStart_[rowNodes_[k]];
          const int* last = columns_.data() + rowStart_[rowNodes_[k] + 1];
          for (std::size_t l = 0; l < colNodes_.size(); ++l)
          {
            const int* at = std::lower_bound(first, last, colNodes_[l]);
            if (at == last || *at != colNodes_[l])
              DUNE_THROW(InvalidStateException, "entry outside the stencil of matrix '" << name_ << "'");
            positions[k * colNodes_.size() + l] = int(at - columns_.data());
          }
        }
        return LocalMatrixType(values_.data(), std::move(positions), int(rowNodes_.size()), int(colNodes_.size()),
                               blockSize, &changed_);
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

      void extractDiagonal(DomainFunction& diag) const override
      {
        double* d = diag.leakPointer();
        const int rows = int(rowStart_.size()) - 1;
        for (int r = 0; r < rows; ++r)
        {
          double v = 0.0;
          for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
            if (columns_[e] == r)
              v = values_[e];
          for (int c = 0; c < blockSize; ++c)
            d[std::size_t(blockSize) * r + c] = v;
        }
      }

    private:
      // dest = A arg row by row; with dot, also the sum of arg . dest
      double applyRows(const double* arg, double* dest, bool dot) const
      {
        prepare();
        if (symmetric_)
          return applyUpper(arg, dest, dot);
        const int rows = int(rowStart_.size()) - 1;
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

      // After a change: if the entries are exactly symmetric, a copy of the upper half (diagonal first,
      // columns as offsets from the row) halves what a product reads.
      void prepare() const
      {
        if (!changed_)
          return;
        changed_ = false;
        symmetric_ = false;
        upperStart_.clear();
        upperOffset_.clear();
        upperValue_.clear();
        const int rows = int(rowStart_.size()) - 1;
        for (int r = 0; r < rows; ++r)
          for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
          {
            const int c = columns_[e];
            if (c - r > 65535 || r - c > 65535)
              return;
            const int* first = columns_.data() + rowStart_[c];
            const int* last = columns_.data() + rowStart_[c + 1];
            const int* at = std::lower_bound(first, last, r);
            if (at == last || *at != r || values_[at - columns_.data()] != values_[e])
              return;
          }
        upperStart_.assign(rows + 1, 0);
        for (int r = 0; r < rows; ++r)
        {
          double diagonal = 0.0;
          for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
            if (columns_[e] == r)
              diagonal = values_[e];
          upperOffset_.push_back(0);
          upperValue_.push_back(diagonal);
          for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
            if (columns_[e] > r)
            {
              upperOffset_.push_back(std::uint16_t(columns_[e] - r));
              upperValue_.push_back(values_[e]);
            }
          upperStart_[r + 1] = int(upperValue_.size());
        }
        symmetric_ = true;
      }

      // dest = A arg from the upper half: row r adds its entries to dest[r] and their mirror images
      // to the later rows, so dest[r] is complete once row r is done
      double applyUpper(const double* arg, double* dest, bool dot) const
      {
        const int rows = int(upperStart_.size()) - 1;
#if defined(__SSE2__)
        if constexpr (blockSize == 2)
        {
          (void)dot;
          if (Impl::hasFma())
            return Impl::upperProduct2Fma(upperStart_.data(), upperOffset_.data(), upperValue_.data(), rows, arg, dest);
          return Impl::upperProduct2(upperStart_.data(), upperOffset_.data(), upperValue_.data(), rows, arg, dest);
        }
#endif
        const std::size_t R = blockSize;
        std::fill(dest, dest + R * rows, 0.0);
        const std::uint16_t* offset = upperOffset_.data();
        const double* val = upperValue_.data();
        double product[blockSize] = {};
        for (int r = 0; r < rows; ++r)
        {
          const double* own = arg + R * r;
          double* d = dest + R * r;
          int e = upperStart_[r];
          const int end = upperStart_[r + 1];
          double sum[blockSize];
          for (int c = 0; c < blockSize; ++c)
            sum[c] = val[e] * own[c];
          for (++e; e < end; ++e)
          {
            const double a = val[e];
            const double* x = own + R * offset[e];
            double* y = d + R * offset[e];
            for (int c = 0; c < blockSize; ++c)
            {
              sum[c] += a * x[c];
              y[c] += a * own[c];
            }
          }
          for (int c = 0; c < blockSize; ++c)
          {
            d[c] += sum[c];
            if (dot)
              product[c] += own[c] * d[c];
          }
        }
        double total = 0.0;
        for (int c = 0; c < blockSize; ++c)
          total += product[c];
        return total;
      }

    public:
      //! the stored scalar matrix: row r's entries are values()[k] in columns()[k] for k in
      //! [rowStart()[r], rowStart()[r+1])
      const std::vector<int>& rowStart() const { return rowStart_; }
      const std::vector<int>& columns() const { return columns_; }
      const std::vector<double>& values() const { return values_; }

      void communicate() const {}

    private:
      std::string name_;
      const DomainSpaceType& domainSpace_;
      const RangeSpaceType& rangeSpace_;
      int preconditioning_ = 0;
      bool reserved_ = false;
      std::vector<int> rowStart_, columns_;
      std::vector<double> values_;
      std::vector<int> rowNodes_, colNodes_;
      // the upper half, made by prepare() after each change when the matrix is symmetric
      mutable bool changed_ = true, symmetric_ = false;
      mutable std::vector<int> upperStart_;
      mutable std::vector<std::uint16_t> upperOffset_;
      mutable std::vector<double> upperValue_;
    };

  } // namespace Fem
} // namespace Dune

#endif
