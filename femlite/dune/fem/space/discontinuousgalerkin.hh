#ifndef DUNE_FEM_SPACE_DISCONTINUOUSGALERKIN_HH
#define DUNE_FEM_SPACE_DISCONTINUOUSGALERKIN_HH

//! \file
//! \brief Order-1 discontinuous Galerkin space with an orthonormal basis on square elements.
//!
//! How to use (DG pass loops):
//! \code
//! typedef Dune::Fem::DiscontinuousGalerkinSpace< Dune::Fem::FunctionSpace< double, double, 2, R >, GridPart, 1 > Space;
//! Space space( gridPart );
//! // basis values at the quadrature points, computed once per rule (and per face for face rules):
//! Dune::Fem::ShapeFunctionTable< Space::ScalarShapeFunctionSetType > volume( volumeQuad ), face0( faceQuad );
//! // DoFs of element e: df.leakPointer() + Space::localBlockSize * e, local DoF R*k + c
//! // global gradient of shape function k: volume.jacobian( q, k )[ d ] / element.width( d )
//! // mass matrix |E| * identity: Dune::Fem::LocalMassMatrix< Space, Quad >::applyInverse multiplies by 1/|E|
//! \endcode
//! Shape functions on the reference square [0,1]^2: 1, c + s*xi, c + s*eta, orthonormal.

#include <array>
#include <cstddef>

#include <dune/common/fvector.hh>
#include <dune/fem/space/common/basisfunctionset.hh>
#include <dune/fem/space/common/functionspace.hh>

namespace Dune
{

  namespace Fem
  {

    /** \brief Orthonormal scalar shape functions of total degree 1 on [0,1]^2.
     *
     *  Evaluated as constant + slope * coordinate with the rounded constants below, which gives exactly -1
     *  and +1 at the two-point Gauss points.
     */
    struct OrthonormalShapeFunctionSetP1
    {
      static const int size = 3;
      static const int order = 1;
      static constexpr double constant = -1.7320508075688772; //!< -sqrt(3)
      static constexpr double slope = 3.4641016151377544;     //!< 2 sqrt(3)

      static double evaluate(int k, const FieldVector<double, 2>& x) { return evaluate(k, x[0], x[1]); }
      static constexpr double evaluate(int k, double x, double y)
      {
        return k == 0 ? 1.0 : constant + slope * (k == 1 ? x : y);
      }

      static FieldVector<double, 2> jacobian(int k, const FieldVector<double, 2>&)
      {
        FieldVector<double, 2> g(0.0);
        if (k > 0)
          g[k - 1] = slope;
        return g;
      }
    };

    template <class FunctionSpace, class GridPart, int polOrder, class Storage = CachingStorage>
    class DiscontinuousGalerkinSpace;

    /** \brief Piecewise linear (P1) functions with R components, discontinuous across faces.
     *
     *  DoFs are blocked by element: element e owns the localBlockSize = 3R entries starting at
     *  localBlockSize*e; local DoF R*k + c is shape function k, component c.
     */
    template <class FunctionSpace, class GridPart, class Storage>
    class DiscontinuousGalerkinSpace<FunctionSpace, GridPart, 1, Storage>
    {
    public:
      typedef FunctionSpace FunctionSpaceType;
      typedef typename FunctionSpace::DomainType DomainType;
      typedef typename FunctionSpace::RangeType RangeType;
      typedef typename FunctionSpace::JacobianRangeType JacobianRangeType;
      typedef typename FunctionSpace::DomainFieldType DomainFieldType;
      typedef typename FunctionSpace::RangeFieldType RangeFieldType;
      typedef GridPart GridPartType;
      typedef typename GridPart::GridType GridType;
      typedef typename GridPart::IndexSetType IndexSetType;
      typedef typename GridPart::IteratorType IteratorType;
      typedef typename GridPart::template Codim<0>::EntityType EntityType;
      typedef OrthonormalShapeFunctionSetP1 ScalarShapeFunctionSetType;
      typedef VectorialBasisFunctionSet<FunctionSpace, ScalarShapeFunctionSetType, EntityType> BaseFunctionSetType;
      typedef BaseFunctionSetType BasisFunctionSetType;

      static const int dimRange = FunctionSpace::dimRange;
      static const int polynomialOrder = 1;
      static const int localBlockSize = 3 * dimRange; //!< DoFs per element
      static const bool continuousSpace = false;
      static const bool blockedByElement = true; //!< element DoFs are contiguous

      explicit DiscontinuousGalerkinSpace(const GridPart& gridPart) : gridPart_(gridPart) {}

      const GridPart& gridPart() const { return gridPart_; }
      const GridType& grid() const { return gridPart_.grid(); }
      const IndexSetType& indexSet() const { return gridPart_.indexSet(); }
      IteratorType begin() const { return gridPart_.template begin<0>(); }
      IteratorType end() const { return gridPart_.template end<0>(); }

      int order() const { return 1; }
      bool continuous() const { return false; }
      //! total number of DoFs
      std::size_t size() const { return std::size_t(localBlockSize) * std::size_t(indexSet().size(0)); }
      //! DoFs on one element
      int numLocalDofs(const EntityType& = EntityType()) const { return localBlockSize; }

      BaseFunctionSetType baseFunctionSet(const EntityType& element) const { return BaseFunctionSetType(element); }
      BaseFunctionSetType basisFunctionSet(const EntityType& element) const { return BaseFunctionSetType(element); }

      //! global index of a local DoF
      std::size_t mapToGlobal(const EntityType& element, int localDof) const
      {
        return std::size_t(localBlockSize) * std::size_t(indexSet().index(element)) + localDof;
      }
      //! global indices of all local DoFs
      void globalIndices(const EntityType& element, std::array<std::size_t, localBlockSize>& indices) const
      {
        const std::size_t first = mapToGlobal(element, 0);
        for (int l = 0; l < localBlockSize; ++l)
          indices[l] = first + l;
      }

    private:
      GridPart gridPart_;
    };

    /** \brief Inverse of the element mass matrix for the orthonormal DG basis: multiplication by 1/|E|. */
    template <class DiscreteFunctionSpace, class VolumeQuadrature = void>
    class LocalMassMatrix
    {
    public:
      typedef typename DiscreteFunctionSpace::EntityType EntityType;

      explicit LocalMassMatrix(const DiscreteFunctionSpace&, int = -1) {}

      //! lf *= 1/|E| (one division per element)
      template <class LocalFunction>
      void applyInverse(const EntityType& element, LocalFunction& lf) const
      {
        const double factor = 1.0 / element.geometry().volume();
        for (int i = 0; i < lf.numDofs(); ++i)
          lf[i] *= factor;
      }
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_SPACE_DISCONTINUOUSGALERKIN_HH
