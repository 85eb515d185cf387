// Point formulas of the transport problem and of the two discrete models.
#include <cmath>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include <dune/fem/io/parameter.hh>
#include <dune/grid/spgrid.hh>

#include <dune_orvo/discretemodels.hh>
#include <dune_orvo/model.hh>
#include <dune_orvo/problem.hh>

namespace
{
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::U0<Grid> Problem;
  typedef AdvectionDiffusionModel<int, Problem> Model; // the grid part type is not used by the formulas
  typedef UpwindFlux<Model> Flux;
  typedef Dune::AdvDiffDModel1<Model, 1, 1, 0> GradientModel;
  typedef Dune::AdvDiffDModel2<Model, Flux, 1, 1, 0, 2> TransportModel;
  typedef Dune::FieldVector<double, 2> Vec;
  typedef Dune::FieldVector<double, 1> Scalar;
  // The tuple order is fixed by position: wind, then concentration, and for the transport pass
  // also the gradient variable sigma.
  typedef std::tuple<Vec, Scalar> GradientArgs;
  typedef std::tuple<Vec, Scalar, Vec> TransportArgs;

  // Parameters are global, so each test starts from this set and leaves none behind. Problem reads
  // the keys in its constructor, so a test that needs another key must append it before it builds
  // the problem.
  class ModelTest : public ::testing::Test
  {
  protected:
    void SetUp() override
    {
      Dune::Parameter::clear();
      Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
      Dune::Parameter::append("dune_orvo.vulcano.radius", "0.1");
      Dune::Parameter::append("dune_orvo.vulcano.position", "0.5 0.25");
      Dune::Parameter::append("dune_orvo.diffusion", "0.02");
    }
    void TearDown() override { Dune::Parameter::clear(); }

    // The normal is scaled by the face length and points from the inside to the outside element:
    // (0.1, 0) is a face of length 0.1 whose unit normal is (1, 0).
    static Dune::DGFacePoint<2> face(const Vec& normal)
    {
      Dune::DGFacePoint<2> p;
      p.normal = normal;
      p.length = normal.two_norm();
      return p;
    }
  };

  // Each round builds a problem from a partial set of keys and looks for the expected key in the
  // exception's text. The third case lacks only the concentration, the others also lack every key
  // read later.
  TEST(ProblemKeys, FirstMissingKeyInReadingOrderIsReported)
  {
    struct Case
    {
      bool concentration, radius, position;
      const char* reported;
    };
    const Case cases[] = {
        {false, false, false, "dune_orvo.vulcano.concentration"},
        {true, false, false, "dune_orvo.vulcano.radius"},
        {false, true, true, "dune_orvo.vulcano.concentration"},
        {true, true, false, "dune_orvo.vulcano.position"},
    };
    for (const Case& c : cases)
    {
      Dune::Parameter::clear();
      if (c.concentration)
        Dune::Parameter::append("dune_orvo.vulcano.concentration", "2");
      if (c.radius)
        Dune::Parameter::append("dune_orvo.vulcano.radius", "0.1");
      if (c.position)
        Dune::Parameter::append("dune_orvo.vulcano.position", "0.1 0.2");
      try
      {
        Problem problem;
        // Reached only when the constructor did not throw.
        ADD_FAILURE() << "no exception for missing " << c.reported;
      }
      catch (const Dune::ParameterNotFound& e)
      {
        // The quotes are part of the search, so that a longer key containing this one does not
        // match.
        EXPECT_NE(std::string(e.what()).find(std::string("'") + c.reported + "'"), std::string::npos) << e.what();
      }
    }
    // This test has no fixture, so it must clear the global parameters itself.
    Dune::Parameter::clear();
  }

  TEST_F(ModelTest, ProblemReadsValuesAndDefaultsAndIsZero)
  {
    Dune::Parameter::append("dune_orvo.startTime", "0.25");
    const Problem problem;
    EXPECT_EQ(problem.startTime, 0.25);
    EXPECT_EQ(problem.concentration, 1.0);
    EXPECT_EQ(problem.radius, 0.1);
    EXPECT_EQ(problem.diffusion, 0.02);
    EXPECT_EQ(problem.ventPosition, Vec({0.5, 0.25}));
    // The start value 7 shows that the initial state is really written as zero and not just left
    // alone.
    Scalar value(7.0);
    problem(Vec({0.5, 0.25}), value);
    EXPECT_EQ(value[0], 0.0);

    const Model model(problem);
    EXPECT_EQ(model.diffusionCoefficient, 0.02);
    EXPECT_EQ(model.timeStepDiffusion, 0.02);

    // Clearing also drops the start time and the diffusion, so the second problem has to fall back
    // on its defaults for both.
    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
    Dune::Parameter::append("dune_orvo.vulcano.radius", "0.1");
    Dune::Parameter::append("dune_orvo.vulcano.position", "0.5 0.25");
    const Problem defaults;
    EXPECT_EQ(defaults.startTime, 0.0);
    EXPECT_EQ(defaults.diffusion, 0.01);
    // Reading a key with a default also stores that default: this call passes none and would
    // otherwise find no such key.
    EXPECT_EQ(Dune::Parameter::getValue<std::string>("dune_orvo.diffusion"), "0.01");
  }

  TEST_F(ModelTest, SourcePulseInsideTheClosedDiscOnly)
  {
    const Problem problem;
    const Model model(problem);
    const Flux flux(model);
    const TransportModel transport(model, flux);
    const TransportArgs args;
    struct Case
    {
      double t, expected, tolerance;
    };
    // The values follow exp(-12.5 t^2) (1 - exp(-100 t)) for concentration 1. At t = 0.1 that is
    // 0.88250 * 0.99995 = 0.88246.
    const Case pulse[] = {{0.0, 0.0, 0.0},      {0.01, 0.63133, 5e-6}, {0.05, 0.96270, 5e-6},
                          {0.1, 0.88246, 5e-6}, {0.2, 0.60653, 5e-6},  {1.0, 3.7267e-06, 5e-10}};
    Dune::DGVolumePoint<2> p;
    Scalar s;
    for (const Case& c : pulse)
    {
      p.time = c.t;
      // This point is 0.05 from the vent's centre, well inside the radius 0.1.
      p.x = Vec({0.55, 0.25});
      EXPECT_EQ(transport.sourceTerm(p, args, s), 0.0);
      EXPECT_NEAR(s[0], c.expected, c.tolerance) << "t = " << c.t;
    }
    p.time = 0.1;
    p.x = Vec({0.5, 0.15}); // exactly on the circle
    transport.sourceTerm(p, args, s);
    EXPECT_GT(s[0], 0.8);
    // The distance is now 0.1001, just outside. As s still holds the value from the circle, the
    // zero below shows that the source term overwrites it.
    p.x = Vec({0.5, 0.1499});
    transport.sourceTerm(p, args, s);
    EXPECT_EQ(s[0], 0.0);
  }

  TEST_F(ModelTest, GradientPassFluxesAndSpeeds)
  {
    const Problem problem;
    const Model model(problem);
    const GradientModel gradient(model);
    // The winds of 5 and -5 must not show up in any result, since this pass uses the concentration
    // alone.
    GradientArgs in{Vec(5.0), Scalar(2.0)}, out{Vec(-5.0), Scalar(4.0)};
    GradientModel::JacobianRangeType F;
    gradient.volumeFlux(Dune::DGVolumePoint<2>(), in, F);
    // The volume flux is u times the identity matrix, here with u = 2.
    EXPECT_EQ(F[0][0], 2.0);
    EXPECT_EQ(F[1][1], 2.0);
    EXPECT_EQ(F[0][1], 0.0);
    EXPECT_EQ(F[1][0], 0.0);
    Vec gIn, gOut;
    const double speed = gradient.interiorFaceFlux(face(Vec({0.0, -0.5})), {}, in, out, gIn, gOut);
    // The flux is the mean of both values times the normal: (2 + 4) / 2 * (0, -0.5) = (0, -1.5).
    // Both sides get the same vector.
    EXPECT_EQ(gIn, Vec({0.0, -1.5}));
    EXPECT_EQ(gOut, gIn);
    EXPECT_DOUBLE_EQ(speed, 8 * 0.02);
    EXPECT_DOUBLE_EQ(gradient.boundaryFaceFlux(face(Vec({0.25, 0.0})), {}, in, gIn), 4 * 0.02);
    // A boundary face has no outside value, so the inside one is used: 2 * 0.25 = 0.5.
    EXPECT_EQ(gIn, Vec({0.5, 0.0}));
  }

  // Rebuilds the interior flux from its three parts, upwind transport, mean diffusive flux and
  // jump penalty, and compares it with the model for winds in both directions, along the face and
  // cancelling each other.
  TEST_F(ModelTest, TransportInteriorFluxUpwindPenaltyAndSpeed)
  {
    Dune::Parameter::append("dgdiffusionflux.penalty", "2");
    const Problem problem;
    const Model model(problem);
    const Flux flux(model);
    TransportModel transport(model, flux);
    EXPECT_EQ(transport.penalty, 2.0);
    EXPECT_EQ(transport.diffusionSpeedFactor, 4.0);
    const double eps = 0.02, P = 2.0;

    struct Case
    {
      Vec vIn, vOut, normal;
      double hx, hy; // cell widths of both elements
      // This value is multiplied by vn, so in the two rows where vn is 0 it has no influence on
      // the expected flux.
      double upwindValue;
    };
    // u_in = 1, u_out = 3
    const Case cases[] = {
        {Vec({1.0, 0.0}), Vec({3.0, 0.0}), Vec({0.1, 0.0}), 0.1, 0.1, 1.0},     // outwards: inside value
        {Vec({-1.0, 0.0}), Vec({-3.0, 0.0}), Vec({0.1, 0.0}), 0.1, 0.1, 3.0},   // inwards: outside value
        {Vec({0.0, 2.0}), Vec({0.0, 2.0}), Vec({0.1, 0.0}), 0.1, 0.1, 3.0},     // along the face: outside
        {Vec({1.0, 0.0}), Vec({-1.0, 0.0}), Vec({-0.05, 0.0}), 0.2, 0.05, 3.0}, // vn = 0 on a rectangle
        {Vec({0.0, 1.0}), Vec({0.0, 1.0}), Vec({0.0, 0.2}), 0.2, 0.05, 1.0},
    };
    for (const Case& c : cases)
    {
      const TransportArgs in{c.vIn, Scalar(1.0), Vec({0.5, -1.0})};
      const TransportArgs out{c.vOut, Scalar(3.0), Vec({1.5, 2.0})};
      const auto p = face(c.normal);
      // The penalty divides by the mean of the two volumes, so both must be set before the flux is
      // asked for.
      transport.setEntity(c.hx * c.hy);
      transport.setNeighbor(c.hx * c.hy);
      // The normal wind is computed once, from the mean of both winds, and handed on to the flux
      // call below.
      const double vn = transport.interiorFaceData(p, in, out);
      EXPECT_DOUBLE_EQ(vn, 0.5 * ((c.vIn + c.vOut) * c.normal));
      Scalar gIn, gOut;
      const double speed = transport.interiorFaceFlux(p, vn, in, out, gIn, gOut);
      // on squares K = P eps; on rectangles P eps h_y / h_x across faces normal to x
      const double K = P * eps * (c.normal[0] != 0.0 ? c.hy / c.hx : c.hx / c.hy);
      // The two sigmas add up to (2, 1), and half of that is their mean. Sigma stands for minus
      // the gradient, which is why it is added to the outward flux.
      const double sigmaN = 0.5 * eps * (Vec({2.0, 1.0}) * c.normal);
      // In the first row vn = 0.2, K = 0.04 and sigmaN = 0.002, so the flux is 1 * 0.2 + 0.002 -
      // 0.08 = 0.122.
      EXPECT_NEAR(gIn[0], c.upwindValue * vn + sigmaN + K * (1.0 - 3.0), 1e-15);
      EXPECT_EQ(gOut[0], gIn[0]); // what leaves one element enters the other
      // The larger of the two speeds counts: the first row gives max(0.16, 0.2) = 0.2 from the
      // wind, the last one max(0.64, 0.2) = 0.64 from the penalty.
      EXPECT_DOUBLE_EQ(speed, std::max(4.0 * K, std::abs(vn)));
    }

    // neighbours of unequal size: K = P eps |n|^2 over the mean of the two volumes (here 0.02)
    transport.setEntity(0.01);
    transport.setNeighbor(0.03);
    const TransportArgs in{Vec(0.0), Scalar(1.0), Vec(0.0)}, out{Vec(0.0), Scalar(3.0), Vec(0.0)};
    Scalar gIn, gOut;
    // With no wind and no sigma only the penalty is left: K = 0.04 * 0.01 / 0.02 = 0.02, so the
    // flux is -0.04 and the speed 0.08.
    const double speed = transport.interiorFaceFlux(face(Vec({0.1, 0.0})), 0.0, in, out, gIn, gOut);
    const double K = P * eps * 0.01 / 0.02;
    EXPECT_NEAR(gIn[0], K * (1.0 - 3.0), 1e-15);
    EXPECT_DOUBLE_EQ(speed, 4.0 * K);
  }

  // No volumes are set here, because the boundary flux has no penalty term that would need them.
  TEST_F(ModelTest, TransportBoundaryLetsOnlyOutflowLeave)
  {
    const Problem problem;
    const Model model(problem);
    const Flux flux(model);
    const TransportModel transport(model, flux);
    EXPECT_EQ(transport.penalty, 1.5);
    struct Case
    {
      Vec v, normal;
      double expected; // g for u_in = 2
    };
    // The expected value is u_in times the positive part of v . n. In the last row v . n = -0.5 *
    // -0.2 = 0.1, which gives 0.2; in the second it is -0.1, so nothing enters.
    const Case cases[] = {
        {Vec({1.0, 0.5}), Vec({0.1, 0.0}), 0.2},
        {Vec({1.0, 0.5}), Vec({-0.1, 0.0}), 0.0},
        {Vec({1.0, 0.0}), Vec({0.0, 0.1}), 0.0},
        {Vec({1.0, -0.5}), Vec({0.0, -0.2}), 0.2},
    };
    for (const Case& c : cases)
    {
      // The large sigma must leave no trace in g: there is no diffusive flux through the boundary.
      const TransportArgs in{c.v, Scalar(2.0), Vec({7.0, 7.0})};
      const auto p = face(c.normal);
      Scalar g;
      // The returned speed is zero even for outflow, so a boundary face does not limit the time
      // step in this pass.
      EXPECT_EQ(transport.boundaryFaceFlux(p, transport.boundaryFaceData(p, in), in, g), 0.0);
      EXPECT_NEAR(g[0], c.expected, 1e-15);
    }
  }

  TEST_F(ModelTest, ZeroDiffusionRemovesPenaltyAndDiffusiveSpeeds)
  {
    // The fixture has already set a diffusion of 0.02, so the whole set is replaced and the
    // required keys are given again.
    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
    Dune::Parameter::append("dune_orvo.vulcano.radius", "0.1");
    Dune::Parameter::append("dune_orvo.vulcano.position", "0.5 0.25");
    Dune::Parameter::append("dune_orvo.diffusion", "0");
    const Problem problem;
    const Model model(problem);
    const Flux flux(model);
    TransportModel transport(model, flux);
    const GradientModel gradient(model);
    transport.setEntity(0.01);
    transport.setNeighbor(0.01);
    // Sigma is 9 on both sides, so any diffusive part that survived eps = 0 would be plain to see
    // in the flux.
    const TransportArgs in{Vec({-0.5, 0.0}), Scalar(1.0), Vec(9.0)}, out{Vec({-0.5, 0.0}), Scalar(3.0), Vec(9.0)};
    const auto p = face(Vec({0.1, 0.0}));
    Scalar gIn, gOut;
    // The wind blows inwards with vn = -0.05, so the outside value 3 is taken and the flux is
    // -0.15. The speed is |vn| alone, as the penalty's share is zero.
    EXPECT_DOUBLE_EQ(transport.interiorFaceFlux(p, transport.interiorFaceData(p, in, out), in, out, gIn, gOut), 0.05);
    EXPECT_DOUBLE_EQ(gIn[0], -0.05 * 3.0);
    GradientArgs a;
    Vec g1, g2;
    // Without diffusion the gradient pass reports zero speed on interior and boundary faces alike.
    EXPECT_EQ(gradient.interiorFaceFlux(p, {}, a, a, g1, g2), 0.0);
    EXPECT_EQ(gradient.boundaryFaceFlux(p, {}, a, g1), 0.0);
  }

} // namespace
