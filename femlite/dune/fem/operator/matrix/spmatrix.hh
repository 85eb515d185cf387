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
      SparseRowLocalMatrix(double* values, std::vector<int> positions, int rowNodes, int columnNodes, int blockSize)
      : values_(values), positions_(std::move(positions)), rowNodes_(rowNodes), columnNodes_(columnNodes), R_(blockSize)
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
          values_[positions_[(i / R_) * columnNodes_ + j / R_]] += value;
      }

      //! adds value to the scalar entry of local row point k and local column point l
      void addScalar(int k, int l, double value) { values_[positions_[k * columnNodes_ + l]] += value; }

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
      }

      void clear() { std::fill(values_.begin(), values_.end(), 0.0); }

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
                               blockSize);
      }

      //! dest = A arg
      void operator()(const DomainFunction& arg, RangeFunction& dest) const override
      {
        apply(arg.leakPointer(), dest.leakPointer());
      }

      //! dest = A arg on raw DoF arrays
      void apply(const double* arg, double* dest) const
      {
        const int rows = int(rowStart_.size()) - 1;
        for (int r = 0; r < rows; ++r)
        {
          double sum[blockSize] = {};
          for (int e = rowStart_[r]; e < rowStart_[r + 1]; ++e)
          {
            const double a = values_[e];
            const double* x = arg + std::size_t(blockSize) * columns_[e];
            for (int c = 0; c < blockSize; ++c)
              sum[c] += a * x[c];
          }
          for (int c = 0; c < blockSize; ++c)
            dest[std::size_t(blockSize) * r + c] = sum[c];
        }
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
    };

  } // namespace Fem
} // namespace Dune

#endif
