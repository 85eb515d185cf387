#ifndef DUNE_GRID_SPGRID_GRID_HH
#define DUNE_GRID_SPGRID_GRID_HH

//! \file
//! \brief Structured, axis-aligned 2-D grid with isotropic global refinement.
//!
//! Elements are squares (rectangles) of one level, numbered x fastest: element (i, j) has the index
//! i + nx*j. Everything an element, a face or an index needs is computed from (level, i, j); no
//! element object lives on the heap.

#include <algorithm>
#include <array>
#include <bitset>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstddef>
#include <deque>
#include <iterator>

#include <dune/common/exceptions.hh>
#include <dune/common/fvector.hh>
#include <dune/geometry/axisalignedcubegeometry.hh>
#include <dune/geometry/type.hh>
#include <dune/grid/common/exceptions.hh>
#include <dune/grid/common/gridenums.hh>

namespace Dune
{

  template <class ct, int dim>
  class SPGrid;

  namespace SPGridImpl
  {

    //! Everything one level needs: cell counts, widths and the domain it covers.
    template <class ct>
    struct Level
    {
      int level = 0;
      int nx = 0, ny = 0;        //!< cells along x and y
      ct hx = 0, hy = 0;         //!< cell widths
      ct volume = 0;             //!< hx*hy
      FieldVector<ct, 2> origin; //!< lower left corner of the domain
      std::bitset<2> periodic;   //!< periodic axes
      int size() const { return nx * ny; }
    };

    template <class ct>
    class Intersection;

    //! Codimension-0 entity: a cell of one level, a small value type.
    template <class ct>
    class Element
    {
    public:
      static const int dimension = 2;
      static const int mydimension = 2;
      static const int codimension = 0;
      typedef ct ctype;
      typedef AxisAlignedCubeGeometry<ct, 2, 2> Geometry;
      typedef FieldVector<ct, 2> GlobalCoordinate;
      typedef FieldVector<ct, 2> LocalCoordinate;

      Element() = default;
      Element(const Level<ct>* level, int i, int j) : level_(level), i_(i), j_(j) {}

      int level() const { return level_->level; }
      GeometryType type() const { return GeometryTypes::quadrilateral; }
      PartitionType partitionType() const { return InteriorEntity; }
      bool isLeaf() const { return true; }
      bool hasBoundaryIntersections() const
      {
        return i_ == 0 || j_ == 0 || i_ == level_->nx - 1 || j_ == level_->ny - 1;
      }
      unsigned int subEntities(unsigned int codim) const { return codim == 1 ? 4 : (codim == 2 ? 4 : 1); }

      //! cell position on the level
      int i() const { return i_; }
      int j() const { return j_; }
      //! the element's index on its level (x fastest)
      int index() const { return i_ + level_->nx * j_; }
      //! width along axis 0 and 1, and the volume
      ct width(int axis) const { return axis == 0 ? level_->hx : level_->hy; }
      ct volume() const { return level_->volume; }
      //! lower left corner
      GlobalCoordinate lowerLeft() const
      {
        return GlobalCoordinate{level_->origin[0] + i_ * level_->hx, level_->origin[1] + j_ * level_->hy};
      }

      Geometry geometry() const
      {
        const GlobalCoordinate lower = lowerLeft();
        const GlobalCoordinate upper{lower[0] + level_->hx, lower[1] + level_->hy};
        return Geometry(lower, upper);
      }

      const Level<ct>& levelData() const { return *level_; }

      bool operator==(const Element& other) const { return level_ == other.level_ && i_ == other.i_ && j_ == other.j_; }
      bool operator!=(const Element& other) const { return !(*this == other); }

    private:
      const Level<ct>* level_ = nullptr;
      int i_ = 0, j_ = 0;
    };

    //! Forward iterator over the cells of a level, x fastest.
    template <class ct>
    class ElementIterator
    {
    public:
      typedef std::forward_iterator_tag iterator_category;
      typedef Element<ct> value_type;
      typedef std::ptrdiff_t difference_type;
      typedef const Element<ct>* pointer;
      typedef const Element<ct>& reference;

      ElementIterator() = default;
      ElementIterator(const Level<ct>* level, int i, int j) : entity_(level, i, j) {}

      reference operator*() const { return entity_; }
      pointer operator->() const { return &entity_; }
      ElementIterator& operator++()
      {
        int i = entity_.i() + 1, j = entity_.j();
        if (i == entity_.levelData().nx)
        {
          i = 0;
          ++j;
        }
        entity_ = Element<ct>(&entity_.levelData(), i, j);
        return *this;
      }
      ElementIterator operator++(int)
      {
        ElementIterator old(*this);
        ++(*this);
        return old;
      }
      bool operator==(const ElementIterator& other) const { return entity_ == other.entity_; }
      bool operator!=(const ElementIterator& other) const { return !(entity_ == other.entity_); }

    private:
      Element<ct> entity_;
    };

    //! A face of a cell. Faces are numbered as on the reference square: 0 = -x, 1 = +x, 2 = -y, 3 = +y.
    template <class ct>
    class Intersection
    {
    public:
      typedef ct ctype;
      static const int dimension = 2;
      static const int mydimension = 1;
      typedef Element<ct> Entity;
      typedef AxisAlignedCubeGeometry<ct, 1, 2> Geometry;
      typedef AxisAlignedCubeGeometry<ct, 1, 2> LocalGeometry;
      typedef FieldVector<ct, 1> LocalCoordinate;
      typedef FieldVector<ct, 2> GlobalCoordinate;

      Intersection() = default;
      Intersection(const Element<ct>& inside, int face) : inside_(inside), face_(face) {}

      Element<ct> inside() const { return inside_; }

      //! the face lies on the domain boundary (periodic or not)
      bool boundary() const
      {
        const Level<ct>& l = inside_.levelData();
        switch (face_)
        {
        case 0:
          return inside_.i() == 0;
        case 1:
          return inside_.i() == l.nx - 1;
        case 2:
          return inside_.j() == 0;
        default:
          return inside_.j() == l.ny - 1;
        }
      }

      //! an element lies on the other side: interior faces and periodic boundary faces
      bool neighbor() const { return !boundary() || inside_.levelData().periodic[face_ / 2]; }

      //! the element across the face; across a periodic face the one at the other end of the row or column
      Element<ct> outside() const
      {
        assert(neighbor());
        const Level<ct>& l = inside_.levelData();
        int i = inside_.i(), j = inside_.j();
        switch (face_)
        {
        case 0:
          i = (i == 0 ? l.nx - 1 : i - 1);
          break;
        case 1:
          i = (i == l.nx - 1 ? 0 : i + 1);
          break;
        case 2:
          j = (j == 0 ? l.ny - 1 : j - 1);
          break;
        default:
          j = (j == l.ny - 1 ? 0 : j + 1);
          break;
        }
        return Element<ct>(&l, i, j);
      }

      int indexInInside() const { return face_; }
      int indexInOutside() const { return face_ ^ 1; }
      bool conforming() const { return true; }
      GeometryType type() const { return GeometryTypes::line; }
      //! boundary id: face number + 1
      int boundaryId() const { return face_ + 1; }

      //! the face in global coordinates; its parameter runs along increasing x or y
      Geometry geometry() const
      {
        const Level<ct>& l = inside_.levelData();
        GlobalCoordinate lower = inside_.lowerLeft();
        GlobalCoordinate upper{lower[0] + l.hx, lower[1] + l.hy};
        const int axis = face_ / 2;
        if (face_ & 1)
          lower[axis] = upper[axis];
        std::bitset<2> axes;
        axes[1 - axis] = true;
        return Geometry(lower, upper, axes);
      }

      //! the face in the reference square of the inside element
      LocalGeometry geometryInInside() const { return referenceFace(face_); }
      //! the face in the reference square of the outside element
      LocalGeometry geometryInOutside() const { return referenceFace(face_ ^ 1); }

      //! outer normal scaled by the face length: (-+hy, 0) or (0, -+hx)
      GlobalCoordinate integrationOuterNormal(const LocalCoordinate& = LocalCoordinate()) const
      {
        const Level<ct>& l = inside_.levelData();
        const ct sign = (face_ & 1) ? ct(1) : ct(-1);
        GlobalCoordinate n(0);
        if (face_ < 2)
          n[0] = sign * l.hy;
        else
          n[1] = sign * l.hx;
        return n;
      }
      GlobalCoordinate outerNormal(const LocalCoordinate& x = LocalCoordinate()) const
      {
        return integrationOuterNormal(x);
      }
      GlobalCoordinate unitOuterNormal(const LocalCoordinate& = LocalCoordinate()) const
      {
        GlobalCoordinate n(0);
        n[face_ / 2] = (face_ & 1) ? ct(1) : ct(-1);
        return n;
      }
      GlobalCoordinate centerUnitOuterNormal() const { return unitOuterNormal(); }

      //! face length
      ct length() const { return face_ < 2 ? inside_.levelData().hy : inside_.levelData().hx; }

    private:
      static LocalGeometry referenceFace(int face)
      {
        const int axis = face / 2;
        GlobalCoordinate lower(0), upper(1);
        lower[axis] = upper[axis] = (face & 1) ? ct(1) : ct(0);
        std::bitset<2> axes;
        axes[1 - axis] = true;
        return LocalGeometry(lower, upper, axes);
      }

      Element<ct> inside_;
      int face_ = 0;
    };

    //! Visits the four faces of a cell in reference-face order.
    template <class ct>
    class IntersectionIterator
    {
    public:
      typedef std::forward_iterator_tag iterator_category;
      typedef Intersection<ct> value_type;
      typedef std::ptrdiff_t difference_type;
      typedef const Intersection<ct>* pointer;
      typedef const Intersection<ct>& reference;

      IntersectionIterator() = default;
      IntersectionIterator(const Element<ct>& inside, int face) : inside_(inside), face_(face), is_(inside, face) {}

      reference operator*() const { return is_; }
      pointer operator->() const { return &is_; }
      IntersectionIterator& operator++()
      {
        is_ = Intersection<ct>(inside_, ++face_);
        return *this;
      }
      bool operator==(const IntersectionIterator& other) const { return face_ == other.face_; }
      bool operator!=(const IntersectionIterator& other) const { return face_ != other.face_; }

    private:
      Element<ct> inside_;
      int face_ = 0;
      Intersection<ct> is_;
    };

    //! Index set of one level: elements x fastest, vertices on the (nx+1) x (ny+1) lattice.
    template <class ct>
    class LevelIndexSet
    {
    public:
      typedef int IndexType;

      LevelIndexSet() = default;
      explicit LevelIndexSet(const Level<ct>* level) : level_(level) {}

      IndexType index(const Element<ct>& e) const { return e.index(); }
      template <int cd>
      IndexType index(const Element<ct>& e) const
      {
        static_assert(cd == 0, "only elements have entities");
        return e.index();
      }

      //! index of a subentity: codim 0 the element, codim 2 the corner c (c = a + 2b)
      IndexType subIndex(const Element<ct>& e, int c, unsigned int codim) const
      {
        if (codim == 0)
          return e.index();
        assert(codim == 2);
        return IndexType((e.i() + (c & 1)) + (long long)(level_->nx + 1) * (e.j() + (c >> 1)));
      }

      //! \throws GridError when the count of faces or vertices does not fit IndexType
      IndexType size(int codim) const
      {
        if (codim == 0)
          return level_->size();
        const long long nx = level_->nx, ny = level_->ny;
        const long long count = (codim == 2 ? (nx + 1) * (ny + 1) : (nx + 1) * ny + nx * (ny + 1));
        if (count > INT_MAX)
          DUNE_THROW(GridError, "SPGrid cannot number " << count << " entities of codimension " << codim << ".");
        return IndexType(count);
      }
      IndexType size(GeometryType type) const { return size(2 - int(type.dim())); }
      bool contains(const Element<ct>& e) const { return &e.levelData() == level_; }

    private:
      const Level<ct>* level_ = nullptr;
    };

    //! Local ids: the element's odd multi-index (2i+1, 2j+1) packed on its level, the level in the top 8 bits.
    template <class ct>
    class LocalIdSet
    {
    public:
      typedef unsigned long IdType;
      static const int levelShift = 8 * sizeof(IdType) - 8;

      IdType id(const Element<ct>& e) const
      {
        const IdType nx = IdType(e.levelData().nx);
        const IdType key = IdType(2 * IdType(e.i()) + 1) + IdType(2 * IdType(e.j()) + 1) * (2 * nx + 1);
        return key | (IdType(e.level()) << levelShift);
      }
      template <int cd>
      IdType id(const Element<ct>& e) const
      {
        static_assert(cd == 0, "only elements have ids");
        return id(e);
      }
    };

    //! begin/end pair for range-based for
    template <class It>
    struct Range
    {
      It first, last;
      It begin() const { return first; }
      It end() const { return last; }
    };

  } // namespace SPGridImpl

  /** \brief Structured 2-D grid over an axis-aligned rectangle, refined isotropically.
   *
   *  Built by DGFGridFactory< SPGrid< ct, 2 > > from a DGF file (see spgrid/dgfparser.hh) or directly from
   *  corners, cell counts and periodic axes. Levels 0 .. maxLevel() stay available after refinement.
   */
  template <class ct, int dim>
  class SPGrid
  {
    static_assert(dim == 2, "SPGrid is implemented for dimension 2 only");

  public:
    typedef ct ctype;
    static const int dimension = 2;
    static const int dimensionworld = 2;

    typedef SPGridImpl::Level<ct> LevelData;
    typedef SPGridImpl::Element<ct> Element;
    typedef SPGridImpl::ElementIterator<ct> ElementIterator;
    typedef SPGridImpl::Intersection<ct> Intersection;
    typedef SPGridImpl::IntersectionIterator<ct> IntersectionIterator;
    typedef SPGridImpl::LevelIndexSet<ct> LevelIndexSet;
    typedef LevelIndexSet LeafIndexSet;
    typedef SPGridImpl::LocalIdSet<ct> LocalIdSet;
    typedef LocalIdSet GlobalIdSet;
    typedef FieldVector<ct, 2> GlobalCoordinate;

    template <int cd>
    struct Codim
    {
      static_assert(cd == 0, "only elements are provided");
      typedef SPGridImpl::Element<ct> Entity;
      typedef typename Entity::Geometry Geometry;
      typedef ElementIterator LevelIterator;
      typedef ElementIterator LeafIterator;
    };

    /** \brief macro grid over [lower, upper] with cells[0] x cells[1] cells
     *  \throws GridError for a cell count below 1, a count above INT_MAX in total, or a flat domain
     */
    SPGrid(const GlobalCoordinate& lower, const GlobalCoordinate& upper, const std::array<int, 2>& cells,
           const std::bitset<2>& periodic = std::bitset<2>())
    {
      if (cells[0] < 1 || cells[1] < 1)
        DUNE_THROW(GridError,
                   "SPGrid needs at least one cell along each axis (got " << cells[0] << " x " << cells[1] << ").");
      if ((long long)cells[0] * (long long)cells[1] > INT_MAX)
        DUNE_THROW(GridError, "SPGrid cannot hold " << cells[0] << " x " << cells[1] << " cells.");
      for (int k = 0; k < 2; ++k)
      {
        lower_[k] = std::min(lower[k], upper[k]);
        upper_[k] = std::max(lower[k], upper[k]);
        if (!(upper_[k] > lower_[k]))
          DUNE_THROW(GridError, "SPGrid needs a domain of positive width along each axis.");
      }
      LevelData l;
      l.level = 0;
      l.nx = cells[0];
      l.ny = cells[1];
      l.hx = (upper_[0] - lower_[0]) / ct(l.nx);
      l.hy = (upper_[1] - lower_[1]) / ct(l.ny);
      l.volume = l.hx * l.hy;
      // the inverse volume must be finite too: no subnormal areas
      if (!std::isnormal(l.volume) || !(l.volume > 0))
        DUNE_THROW(GridError, "SPGrid cells of " << l.hx << " x " << l.hy << " have no usable area.");
      l.origin = lower_;
      l.periodic = periodic;
      levels_.push_back(l);
      indexSets_.emplace_back(&levels_.back());
    }

    SPGrid(const SPGrid&) = delete;
    SPGrid& operator=(const SPGrid&) = delete;

    int maxLevel() const { return int(levels_.size()) - 1; }

    /** \brief refCount isotropic refinement steps (each halves both cell widths); nothing for refCount <= 0
     *  \throws GridError when a cell count would overflow int; the grid is then unchanged
     */
    void globalRefine(int refCount)
    {
      if (refCount <= 0)
        return;
      const LevelData& finest = levels_.back();
      const long long steps = refCount;
      if (steps > 30 || ((long long)finest.nx << steps) > INT_MAX || ((long long)finest.ny << steps) > INT_MAX ||
          ((long long)finest.nx << steps) * ((long long)finest.ny << steps) > INT_MAX)
        DUNE_THROW(GridError, "SPGrid cannot refine " << finest.nx << " x " << finest.ny << " cells " << refCount
                                                      << " times: the cell count overflows.");
      const ct finestVolume = (upper_[0] - lower_[0]) / ct((long long)finest.nx << steps) *
                              ((upper_[1] - lower_[1]) / ct((long long)finest.ny << steps));
      if (!std::isnormal(finestVolume))
        DUNE_THROW(GridError, "SPGrid cannot refine " << finest.nx << " x " << finest.ny << " cells " << refCount
                                                      << " times: the cell area underflows.");
      for (int r = 0; r < refCount; ++r)
      {
        LevelData l = levels_.back();
        ++l.level;
        l.nx *= 2;
        l.ny *= 2;
        l.hx = (upper_[0] - lower_[0]) / ct(l.nx);
        l.hy = (upper_[1] - lower_[1]) / ct(l.ny);
        l.volume = l.hx * l.hy;
        levels_.push_back(l);
        indexSets_.emplace_back(&levels_.back());
      }
    }

    const LevelData& levelData(int level) const
    {
      assert(level >= 0 && level <= maxLevel());
      return levels_[level];
    }

    //! number of entities of a codimension on a level (codim 0 elements, 1 faces, 2 vertices)
    int size(int level, int codim) const { return indexSets_[level].size(codim); }
    int size(int codim) const { return size(maxLevel(), codim); }

    const LevelIndexSet& levelIndexSet(int level) const { return indexSets_[level]; }
    const LeafIndexSet& leafIndexSet() const { return indexSets_.back(); }
    const LocalIdSet& localIdSet() const { return idSet_; }
    const GlobalIdSet& globalIdSet() const { return idSet_; }

    template <int cd>
    ElementIterator lbegin(int level) const
    {
      static_assert(cd == 0, "");
      return ElementIterator(&levels_[level], 0, 0);
    }
    template <int cd>
    ElementIterator lend(int level) const
    {
      static_assert(cd == 0, "");
      return ElementIterator(&levels_[level], 0, levels_[level].ny);
    }
    template <int cd>
    ElementIterator leafbegin() const
    {
      return lbegin<cd>(maxLevel());
    }
    template <int cd>
    ElementIterator leafend() const
    {
      return lend<cd>(maxLevel());
    }

    IntersectionIterator ibegin(const Element& e) const { return IntersectionIterator(e, 0); }
    IntersectionIterator iend(const Element& e) const { return IntersectionIterator(e, 4); }

    //! domain corners and periodic axes
    const GlobalCoordinate& lowerLeft() const { return lower_; }
    const GlobalCoordinate& upperRight() const { return upper_; }
    bool isPeriodic(int axis) const { return levels_.front().periodic[axis]; }

    //! serial grid: nothing to exchange
    template <class DataHandle>
    void communicate(DataHandle&, InterfaceType, CommunicationDirection, int = 0) const
    {
    }

  private:
    GlobalCoordinate lower_, upper_;
    std::deque<LevelData> levels_; // deque: references stay valid when levels are added
    std::deque<LevelIndexSet> indexSets_;
    LocalIdSet idSet_;
  };

} // namespace Dune

#endif // DUNE_GRID_SPGRID_GRID_HH
