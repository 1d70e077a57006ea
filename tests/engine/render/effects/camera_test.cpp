// Cameras: angle wrapping, the camera matrix, aiming, targets and the four
// kinds' updates, over a renderer that counts field-of-view changes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/math_util.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/system/base/engine.h"
#include "tests/support/fake_engine.h"

namespace {

// Checks the cameras' angles, stored position and field of view as plain numbers. FovRenderer sits
// on a 64 x 64 recording device and keeps the argument of each set_fov call in order, so a test
// can compare both the values and how often they were sent. The fixture installs it through
// UseRenderer and offers one Subject, whose position and orientation feed the updates. A camera's
// position holds the eye's coordinates negated, so (1, 2, 3) means an eye at (-1, -2, -3), and the
// expected values follow that sign.
class FovRenderer : public PltRenderer {
 public:
  FovRenderer() : PltRenderer(std::make_unique<plt::RecordingDevice>(64, 64)) {}
  void set_fov(float degrees) override { fovs.push_back(degrees); }
  std::vector<float> fovs;
};

class Subject : public RenderObject {
 public:
  void render() override {}
};

class Cameras : public testing::Test {
 protected:
  FovRenderer renderer;
  test_support::UseRenderer use{&renderer};
  Subject subject;
};

void expect_near(const Vector4& v, float x, float y, float z, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

}  // namespace

TEST_F(Cameras, AddedAnglesEndInOneTurn) {
  struct Case {
    float from, add, expected;
  };
  // The result lies in [0, 360): 359 + 1 gives 0, not 360, and 10 - 30 gives 340. The large sum,
  // 10000005, is below 2^24 and so still exact in a float; it leaves 285.
  const Case cases[] = {{0, 370, 10}, {10, -30, 340}, {0, 720, 0},
                        {359, 1, 0},  {0, -360, 0},   {5, 1e7f, std::fmod(5 + 1e7f, 360.0f)}};
  for (const Case& c : cases) {
    FixedCamera cam(Vector4(0, 0, 0, 0), Vector3(0, 0, 0));
    cam.set_heading(c.from);
    cam.add_heading(c.add);
    EXPECT_NEAR(cam.heading, c.expected, 1e-3f) << c.from << " + " << c.add;
    EXPECT_GE(cam.heading, 0.0f);
    EXPECT_LT(cam.heading, 360.0f);
    cam.set_pitch(c.from);
    cam.add_pitch(c.add);
    EXPECT_NEAR(cam.pitch, c.expected, 1e-3f);
  }
  FixedCamera cam(Vector4(0, 0, 0, 0), Vector3(0, 0, 0));
  cam.add_roll(NAN);  // returns rather than looping for ever
  EXPECT_TRUE(std::isnan(cam.roll));
}

TEST_F(Cameras, MatrixTurnsAndMovesTheWorldIntoView) {
  // Heading 90, pitch -30, eye at (-1, -2, -3).
  FixedCamera cam(Vector4(1, 2, 3, 0), Vector3(0, -30, 90));
  Matrix4 m;
  cam.get_matrix(m);
  const float c = std::cos(30 * DEG_TO_RAD), s = 0.5f;
  // transpose(Rz(90) Ry(-30)) by hand.
  const float rt[3][3] = {{0, c, s}, {-1, 0, 0}, {0, -s, c}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.m[r][k], rt[r][k], 1e-6f) << r << k;
  Vector4 origin(0, 0, 0, 1);
  m.transform_point(origin);
  expect_near(origin, 2 * c + 3 * s, -1, -2 * s + 3 * c);
  EXPECT_EQ(m.m[3][0], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  // The eye itself lands on the view origin.
  Vector4 eye(-1, -2, -3, 1);
  m.transform_point(eye);
  expect_near(eye, 0, 0, 0);

  Matrix3 rot;
  cam.get_rotation(rot);
  EXPECT_NEAR(rot.m[0][1], c, 1e-6f);
  Vector4 fwd;
  // At heading 90 get_forward yields column 1 of Rz(90), (-1, 0, 0), rather than column 0, (0, 1,
  // 0).
  FixedCamera(Vector4(0, 0, 0, 0), Vector3(0, 0, 90)).get_forward(fwd);
  expect_near(fwd, -1, 0, 0);
}

TEST_F(Cameras, LookAtAimsHeadingAndPitch) {
  struct Case {
    Vector4 point;
    float heading, pitch;
  };
  // Points carry the same negated sign as position, and d is point minus position. Pitch comes out
  // as acos(d.z / |d|) - 90: for (3, 0, -3) that is 135 - 90 = 45, for (0, 0, 4) it is 0 - 90 =
  // -90.
  const Case cases[] = {
      {Vector4(0, 5, 0, 0), 90, 0},   {Vector4(0, -5, 0, 0), 90, 0},  // x of 0 always gives +90
      {Vector4(-2, 0, 0, 0), 180, 0}, {Vector4(3, 0, -3, 0), 0, 45}, {Vector4(0, 0, 4, 0), 90, -90},
  };
  for (const Case& k : cases) {
    FixedCamera cam(Vector4(0, 0, 0, 0), Vector3(7, 0, 0));
    cam.look_at(k.point);
    EXPECT_NEAR(cam.heading, k.heading, 1e-3f);
    EXPECT_NEAR(cam.pitch, k.pitch, 1e-3f);
    EXPECT_EQ(cam.roll, 7.0f);
  }
}

TEST_F(Cameras, TargetsKeepTheirDistance) {
  LookAtCamera cam(Vector4(10, 0, 0, 0));
  cam.set_target(Vector4(0, 0, 0, 0), 4.0f);
  EXPECT_EQ(cam.has_target, 1);
  expect_near(cam.position, 4, 0, 0);
  EXPECT_NEAR(cam.heading, 180, 1e-3f);
  cam.dolly(2.0f);
  EXPECT_EQ(cam.get_distance(), 6.0f);
  expect_near(cam.position, 6, 0, 0);
  cam.orbit(90);
  expect_near(cam.position, 0, 6, 0);
  EXPECT_NEAR(cam.heading, 270, 1e-3f);  // back at the target, along -y

  cam.clear_target();
  cam.set_heading(0);
  cam.set_pitch(0);
  cam.set_position_xyz(0, 0, 0);
  cam.dolly(3.0f);  // along column 0 of the angles
  expect_near(cam.position, 3, 0, 0);
  // With a target the argument was degrees around it, at a kept distance; without one it is a
  // length, so 2 adds 2 to y.
  cam.orbit(2.0f);  // along column 1
  expect_near(cam.position, 3, 2, 0);
}

TEST_F(Cameras, ChaseCameraStepsAtMostSpeedTimesDt) {
  struct Case {
    float subject_x;
    bool reached;
  };
  // One step may cover 2000 / 60 = 33.3 units. For x = 10 the goal is the offset minus the point
  // one above the subject, (5, 0, 2) - (10, 0, 1) = (-5, 0, 1), about 5.1 away and reached at
  // once; for x = 100 it is about 95 away, so the camera stops 33.3 along.
  for (Case c : {Case{10, true}, Case{100, false}}) {
    ChaseCamera cam(Vector3(5, 0, 2), 1.0f);
    cam.set_speed(2000.0f);
    subject.set_position(c.subject_x, 0, 0);
    cam.update(1.0f / 60, &subject);
    if (c.reached) {
      expect_near(cam.position, -5, 0, 1);
      // Aimed from the eye (5, 0, -1) at one unit above the subject.
      EXPECT_NEAR(cam.heading, 180, 1e-3f);
      EXPECT_NEAR(cam.pitch, std::acos(-2 / std::sqrt(29.0f)) * RAD_TO_DEG - 90, 1e-3f);
    } else {
      EXPECT_NEAR(cam.position.length(), 2000.0f / 60, 1e-3f);
    }
  }
  EXPECT_EQ(renderer.fovs, (std::vector<float>{60, 60}));
}

TEST_F(Cameras, SnapPutsTheEyeBehindTheTurnedSubject) {
  ChaseCamera cam(Vector3(1, 0, 0), 10);
  subject.set_position(5, 5, 0);
  // A quarter turn about z takes the offset (1, 0, 0) to (0, 1, 0); less the subject's (5, 5, 0)
  // that is (-5, -4, 0). Unlike update, the snap does not raise the subject's point by one.
  subject.set_orientation(Quaternion(0, 0, std::sin(PI / 4), std::cos(PI / 4)));
  cam.snap_to_subject(&subject);
  expect_near(cam.position, -5, -4, 0);
  EXPECT_EQ(cam.position.w, 0.0f);
}

TEST_F(Cameras, LookAtCameraAimsOneAboveTheSubject) {
  LookAtCamera cam(Vector4(0, 0, 0, 0));
  subject.set_position(-4, 0, -5);
  cam.update(0.1f, &subject);
  // d = (4, 0, 4): level with it in heading, 45 degrees below in the polar sense.
  EXPECT_NEAR(cam.heading, 0, 1e-3f);
  EXPECT_NEAR(cam.pitch, -45, 1e-3f);
}

TEST_F(Cameras, ZoomCameraWidensUpCloseAndMovesAtItsRate) {
  // max 60, min 20, scale 100, rate 10 degrees a second, offset 0.
  ZoomLookAtCamera cam(Vector4(0, 0, 0, 0), 60, 20, 100, 10, 0);
  cam.fov = 30;
  subject.set_position(-1, 0, -1);  // aim point at distance 1 < 100 / 60
  // The wanted angle is scale / distance, here 100 / 1 cut to the maximum of 60. At 10 degrees a
  // second two updates take 30 to 50, and the next two stop at 60.
  for (int i = 0; i < 2; ++i) cam.update(1.0f, &subject);
  EXPECT_FLOAT_EQ(cam.fov, 50);
  for (int i = 0; i < 2; ++i) cam.update(1.0f, &subject);
  EXPECT_FLOAT_EQ(cam.fov, 60);
  subject.set_position(-4, 0, -1);  // distance 4: wants 25
  cam.update(10.0f, &subject);
  EXPECT_FLOAT_EQ(cam.fov, 25);
  // A distance of 0 must give the widest angle; the 100 s step is long enough for the rate not to
  // hold it back.
  subject.set_position(0, 0, -1);  // at the aim point itself
  cam.update(100.0f, &subject);
  EXPECT_FLOAT_EQ(cam.fov, 60);
  EXPECT_EQ(renderer.fovs.back(), 60);
  EXPECT_EQ(renderer.fovs.size(), 6u);
}

TEST_F(Cameras, EveryUpdateAndSetFovReachTheRenderer) {
  FixedCamera fixed(Vector4(0, 0, 0, 0), Vector3(0, 0, 0));
  fixed.set_fov(45);
  fixed.set_fov(45);  // unchanged, still passed on
  fixed.update(0.1f, nullptr);
  FovCamera fc(Vector4(1, 2, 3, 0), 2.5f, Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0));
  // The 2.5 is kept in value and is not the angle: this camera sends 60. Neither update here needs
  // a subject, hence the null.
  fc.update(0.1f, nullptr);
  EXPECT_EQ(fc.value, 2.5f);
  EXPECT_EQ(renderer.fovs, (std::vector<float>{45, 45, 45, 60}));
  Camera& base = fixed;
  base.set_speed(3);  // nothing in the base
}
