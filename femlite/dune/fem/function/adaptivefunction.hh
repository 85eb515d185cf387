#ifndef DUNE_FEM_FUNCTION_ADAPTIVEFUNCTION_HH
#define DUNE_FEM_FUNCTION_ADAPTIVEFUNCTION_HH

//! \file
//! \brief Discrete function with one contiguous vector of DoFs, owned or over external memory.
//!
//! How to use:
//! \code
//! Dune::Fem::AdaptiveDiscreteFunction< Space > u( "u", space );          // owns space.size() doubles
//! Dune::Fem::AdaptiveDiscreteFunction< Space > w( "w", space, raw );     // works on raw[0 .. size)
//! auto lf = u.localFunction( element );      // lf[ i ]: local DoF i (a reference into the vector)
//! lf.evaluate( quad[ q ], value );           // value at a quadrature point (or element coordinate)
//! lf.jacobian( quad[ q ], jac );             // global jacobian, row c = gradient of component c
//! lf.axpy( quad[ q ], factor );              // lf[ i ] += factor . phi_i
//! u.leakPointer()                            // the raw DoFs
//! \endcode

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <dune/common/exceptions.hh>

namespace Dune
{

  namespace Fem
  {

    template <class DiscreteFunction, bool isConst>
    class AdaptiveLocalFunction;

    template <class DiscreteFunctionSpace>
    class AdaptiveDiscreteFunction
    {
      typedef AdaptiveDiscreteFunction<DiscreteFunctionSpace> ThisType;

    public:
      typedef DiscreteFunctionSpace DiscreteFunctionSpaceType;
      typedef DiscreteFunctionSpace SpaceType;
      typedef typename DiscreteFunctionSpace::FunctionSpaceType FunctionSpaceType;
      typedef typename DiscreteFunctionSpace::GridPartType GridPartType;
      typedef typename DiscreteFunctionSpace::GridType GridType;
      typedef typename DiscreteFunctionSpace::EntityType EntityType;
      typedef typename DiscreteFunctionSpace::DomainType DomainType;
      typedef typename DiscreteFunctionSpace::RangeType RangeType;
      typedef typename DiscreteFunctionSpace::JacobianRangeType JacobianRangeType;
      typedef typename DiscreteFunctionSpace::RangeFieldType RangeFieldType;
      typedef RangeFieldType DofType;
      typedef DofType* DofIteratorType;
      typedef const DofType* ConstDofIteratorType;
      typedef AdaptiveLocalFunction<ThisType, false> LocalFunctionType;
      typedef AdaptiveLocalFunction<ThisType, true> ConstLocalFunctionType;

      //! owns space.size() DoFs, set to 0
      AdaptiveDiscreteFunction(const std::string& name, const DiscreteFunctionSpace& space)
          : name_(name), space_(space), storage_(space.size(), 0.0), dofs_(storage_.data()), size_(space.size())
      {
      }

      //! works on data[0 .. space.size()), which must outlive the function; the contents are kept
      AdaptiveDiscreteFunction(const std::string& name, const DiscreteFunctionSpace& space, DofType* data)
          : name_(name), space_(space), dofs_(data), size_(space.size())
      {
      }

      //! copy with own storage, named "copy of " + name
      AdaptiveDiscreteFunction(const AdaptiveDiscreteFunction& other)
          : name_("copy of " + other.name_), space_(other.space_), storage_(other.dofs_, other.dofs_ + other.size_),
            dofs_(storage_.data()), size_(other.size_)
      {
      }

      //! copies the DoFs (same space), keeps name and storage
      AdaptiveDiscreteFunction& operator=(const AdaptiveDiscreteFunction& other)
      {
        assign(other);
        return *this;
      }

      const std::string& name() const { return name_; }
      std::string& name() { return name_; }
      const DiscreteFunctionSpace& space() const { return space_; }
      const GridPartType& gridPart() const { return space_.gridPart(); }

      std::size_t size() const { return size_; }
      DofType* leakPointer() { return dofs_; }
      const DofType* leakPointer() const { return dofs_; }
      DofIteratorType dbegin() { return dofs_; }
      DofIteratorType dend() { return dofs_ + size_; }
      ConstDofIteratorType dbegin() const { return dofs_; }
      ConstDofIteratorType dend() const { return dofs_ + size_; }
      DofType& dof(std::size_t i) { return dofs_[i]; }
      const DofType& dof(std::size_t i) const { return dofs_[i]; }

      void clear() { std::fill(dofs_, dofs_ + size_, 0.0); }
      void assign(const AdaptiveDiscreteFunction& other)
      {
        checkSize(other);
        std::copy(other.dofs_, other.dofs_ + size_, dofs_);
      }

      //! this += a * other
      void axpy(RangeFieldType a, const AdaptiveDiscreteFunction& other)
      {
        checkSize(other);
        for (std::size_t i = 0; i < size_; ++i)
          dofs_[i] += a * other.dofs_[i];
      }
      AdaptiveDiscreteFunction& operator+=(const AdaptiveDiscreteFunction& other)
      {
        checkSize(other);
        for (std::size_t i = 0; i < size_; ++i)
          dofs_[i] += other.dofs_[i];
        return *this;
      }
      AdaptiveDiscreteFunction& operator-=(const AdaptiveDiscreteFunction& other)
      {
        checkSize(other);
        for (std::size_t i = 0; i < size_; ++i)
          dofs_[i] -= other.dofs_[i];
        return *this;
      }
      AdaptiveDiscreteFunction& operator*=(RangeFieldType a)
      {
        for (std::size_t i = 0; i < size_; ++i)
          dofs_[i] *= a;
        return *this;
      }
      AdaptiveDiscreteFunction& operator/=(RangeFieldType a) { return (*this) *= (1.0 / a); }

      //! Euclidean dot product of the DoF vectors
      RangeFieldType scalarProductDofs(const AdaptiveDiscreteFunction& other) const
      {
        checkSize(other);
        RangeFieldType sum = 0;
        for (std::size_t i = 0; i < size_; ++i)
          sum += dofs_[i] * other.dofs_[i];
        return sum;
      }

      LocalFunctionType localFunction(const EntityType& element) { return LocalFunctionType(*this, element); }
      ConstLocalFunctionType localFunction(const EntityType& element) const
      {
        return ConstLocalFunctionType(*this, element);
      }

      //! serial: nothing to exchange
      void communicate() {}

      void print(std::ostream& out) const
      {
        out << "AdaptiveDiscreteFunction '" << name_ << "'\n";
        for (std::size_t i = 0; i < size_; ++i)
          out << i << ": " << dofs_[i] << "\n";
      }

    private:
      void checkSize(const AdaptiveDiscreteFunction& other) const
      {
        if (other.size_ != size_)
          DUNE_THROW(InvalidStateException,
                     "Discrete functions '" << name_ << "' and '" << other.name_ << "' have different sizes.");
      }

      std::string name_;
      const DiscreteFunctionSpace& space_;
      std::vector<DofType> storage_;
      DofType* dofs_;
      std::size_t size_;
    };

    /** \brief The DoFs of a discrete function on one element, with evaluation through the basis.
     *
     *  Holds the element's global DoF indices and a pointer into the function's vector; cheap to make.
     */
    template <class DiscreteFunction, bool isConst>
    class AdaptiveLocalFunction
    {
    public:
      typedef typename DiscreteFunction::DiscreteFunctionSpaceType DiscreteFunctionSpaceType;
      typedef typename DiscreteFunctionSpaceType::BaseFunctionSetType BaseFunctionSetType;
      typedef typename DiscreteFunction::EntityType EntityType;
      typedef typename DiscreteFunction::RangeType RangeType;
      typedef typename DiscreteFunction::JacobianRangeType JacobianRangeType;
      typedef typename DiscreteFunction::RangeFieldType RangeFieldType;
      typedef std::conditional_t<isConst, const RangeFieldType, RangeFieldType> DofType;
      typedef std::conditional_t<isConst, const DiscreteFunction, DiscreteFunction> FunctionType;
      static const int numLocalDofs = DiscreteFunctionSpaceType::localBlockSize;

      AdaptiveLocalFunction(FunctionType& df, const EntityType& element) : space_(&df.space()), dofs_(df.leakPointer())
      {
        init(element);
      }

      //! rebinds to another element of the same function
      void init(const EntityType& element)
      {
        baseSet_ = BaseFunctionSetType(element);
        space_->globalIndices(element, indices_);
      }

      const EntityType& entity() const { return baseSet_.entity(); }
      const BaseFunctionSetType& baseFunctionSet() const { return baseSet_; }
      const BaseFunctionSetType& basisFunctionSet() const { return baseSet_; }
      int numDofs() const { return numLocalDofs; }
      int order() const { return space_->order(); }

      DofType& operator[](int i) const { return dofs_[indices_[i]]; }
      std::size_t globalIndex(int i) const { return indices_[i]; }

      //! value at x (element coordinate or quadrature point)
      template <class Point>
      void evaluate(const Point& x, RangeType& value) const
      {
        baseSet_.evaluateAll(x, *this, value);
      }

      //! global jacobian at x
      template <class Point>
      void jacobian(const Point& x, JacobianRangeType& jac) const
      {
        baseSet_.jacobianAll(x, *this, jac);
      }

      //! local DoF i += factor . phi_i(x)
      template <class Point>
      void axpy(const Point& x, const RangeType& factor)
      {
        baseSet_.axpy(x, factor, *this);
      }
      //! local DoF i += factor : grad phi_i(x)
      template <class Point>
      void axpy(const Point& x, const JacobianRangeType& factor)
      {
        baseSet_.axpy(x, factor, *this);
      }
      template <class Point>
      void axpy(const Point& x, const RangeType& factor, const JacobianRangeType& jacFactor)
      {
        baseSet_.axpy(x, factor, *this);
        baseSet_.axpy(x, jacFactor, *this);
      }

    private:
      const DiscreteFunctionSpaceType* space_;
      DofType* dofs_;
      BaseFunctionSetType baseSet_;
      std::array<std::size_t, numLocalDofs> indices_;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_FUNCTION_ADAPTIVEFUNCTION_HH
