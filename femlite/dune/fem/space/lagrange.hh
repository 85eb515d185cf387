#ifndef DUNE_FEM_SPACE_LAGRANGE_HH
#define DUNE_FEM_SPACE_LAGRANGE_HH

//! \file
//! \brief Continuous order-2 Lagrange space (Q2) with R components on square elements.
//!
//! How to use (matrix assembly):
//! \code
//! typedef Dune::Fem::LagrangeDiscreteFunctionSpace< Dune::Fem::FunctionSpace< double, double, 2, 2 >, GridPart, 2 > Space;
//! Space space( gridPart );
//! Dune::Fem::ShapeFunctionTable< Space::ScalarShapeFunctionSetType > table( quad );   // 9 shape functions
//! std::array< std::size_t, Space::localBlockSize > rows;
//! space.globalIndices( element, rows );                  // local DoF 2k+c -> global 2*node+c
//! \endcode
//! Lagrange point k = a + 3b lies at (a/2, b/2) of the element; the node of element (i,j), point (a,b) is
//! (2i+a) + (2j+b)(2nx+1) on the (2nx+1) x (2ny+1) lattice of the level. Periodic axes keep both
//! end nodes.

#include <array>
#include <cstddef>

#include <dune/common/fvector.hh>
#include <dune/fem/space/common/basisfunctionset.hh>
#include <dune/fem/space/common/functionspace.hh>

namespace Dune
{

  namespace Fem
  {

    //! Tensor-product quadratic Lagrange shape functions on [0,1]^2, point k = a + 3b at (a/2, b/2).
    struct LagrangeShapeFunctionSetQ2
    {
      static const int size = 9;
      static const int order = 2;

      static double value1D(int a, double t)
      {
        switch (a)
        {
        case 0:
          return (1.0 - t) * (1.0 - 2.0 * t);
        case 1:
          return 4.0 * t * (1.0 - t);
        default:
          return t * (2.0 * t - 1.0);
        }
      }
      static double derivative1D(int a, double t)
      {
        switch (a)
        {
        case 0:
          return 4.0 * t - 3.0;
        case 1:
          return 4.0 - 8.0 * t;
        default:
          return 4.0 * t - 1.0;
        }
      }

      static double evaluate(int k, const FieldVector<double, 2>& x)
      {
        return value1D(k % 3, x[0]) * value1D(k / 3, x[1]);
      }

      static FieldVector<double, 2> jacobian(int k, const FieldVector<double, 2>& x)
      {
        const int a = k % 3, b = k / 3;
        return FieldVector<double, 2>{derivative1D(a, x[0]) * value1D(b, x[1]),
                                      value1D(a, x[0]) * derivative1D(b, x[1])};
      }

      //! Lagrange point k in element coordinates
      static FieldVector<double, 2> point(int k) { return FieldVector<double, 2>{0.5 * (k % 3), 0.5 * (k / 3)}; }
    };

    //! the Lagrange points of an element
    struct LagrangePointSetQ2
    {
      typedef FieldVector<double, 2> CoordinateType;
      std::size_t nop() const { return 9; }
      std::size_t size() const { return 9; }
      CoordinateType point(std::size_t k) const { return LagrangeShapeFunctionSetQ2::point(int(k)); }
    };

    template <class FunctionSpace, class GridPart, int polOrder, class Storage = CachingStorage>
    class LagrangeDiscreteFunctionSpace;

    template <class FunctionSpace, class GridPart, class Storage>
    class LagrangeDiscreteFunctionSpace<FunctionSpace, GridPart, 2, Storage>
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
      typedef LagrangeShapeFunctionSetQ2 ScalarShapeFunctionSetType;
      typedef VectorialBasisFunctionSet<FunctionSpace, ScalarShapeFunctionSetType, EntityType> BaseFunctionSetType;
      typedef BaseFunctionSetType BasisFunctionSetType;
      typedef LagrangePointSetQ2 LagrangePointSetType;

      static const int dimRange = FunctionSpace::dimRange;
      static const int polynomialOrder = 2;
      static const int localBlockSize = 9 * dimRange; //!< DoFs per element
      static const bool continuousSpace = true;
      static const bool blockedByElement = false;

      explicit LagrangeDiscreteFunctionSpace(const GridPart& gridPart) : gridPart_(gridPart) {}

      const GridPart& gridPart() const { return gridPart_; }
      const GridType& grid() const { return gridPart_.grid(); }
      const IndexSetType& indexSet() const { return gridPart_.indexSet(); }
      IteratorType begin() const { return gridPart_.template begin<0>(); }
      IteratorType end() const { return gridPart_.template end<0>(); }

      int order() const { return 2; }
      bool continuous() const { return true; }

      //! nodes per row of the lattice
      std::size_t nodesX() const { return 2 * std::size_t(levelData().nx) + 1; }
      std::size_t nodesY() const { return 2 * std::size_t(levelData().ny) + 1; }
      std::size_t numNodes() const { return nodesX() * nodesY(); }
      //! total number of DoFs
      std::size_t size() const { return std::size_t(dimRange) * numNodes(); }
      int numLocalDofs(const EntityType& = EntityType()) const { return localBlockSize; }

      BaseFunctionSetType baseFunctionSet(const EntityType& element) const { return BaseFunctionSetType(element); }
      BaseFunctionSetType basisFunctionSet(const EntityType& element) const { return BaseFunctionSetType(element); }
      LagrangePointSetType lagrangePointSet(const EntityType& = EntityType()) const { return LagrangePointSetType(); }

      //! lattice node of Lagrange point k of an element
      std::size_t node(const EntityType& element, int k) const
      {
        return (2 * std::size_t(element.i()) + std::size_t(k % 3)) +
               (2 * std::size_t(element.j()) + std::size_t(k / 3)) * nodesX();
      }
      //! global index of a local DoF
      std::size_t mapToGlobal(const EntityType& element, int localDof) const
      {
        return dimRange * node(element, localDof / dimRange) + localDof % dimRange;
      }
      void globalIndices(const EntityType& element, std::array<std::size_t, localBlockSize>& indices) const
      {
        const std::size_t nx = nodesX();
        const std::size_t base = 2 * std::size_t(element.i()) + 2 * std::size_t(element.j()) * nx;
        for (int k = 0; k < 9; ++k)
        {
          const std::size_t n = base + std::size_t(k % 3) + std::size_t(k / 3) * nx;
          for (int c = 0; c < dimRange; ++c)
            indices[k * dimRange + c] = dimRange * n + c;
        }
      }

    private:
      const typename GridType::LevelData& levelData() const { return gridPart_.grid().levelData(gridPart_.level()); }

      GridPart gridPart_;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_SPACE_LAGRANGE_HH
