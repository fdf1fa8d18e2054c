// The stopping points' keys and their counting.
#include "simulator/stop_point.h"

#include <gtest/gtest.h>

namespace kelunord::simulator {
namespace {

TEST(StopPoint, KeysNameAFunctionItsCallAMomentAndAFault) {
  struct Row {
    const char* parada;
    const char* falha;
    bool valid;
    int occurrence;
    bool after;
    StopFault fault;
    int32_t result;
  };
  const Row rows[] = {
      {"Kelunord_FI_VendeItem,2,depois", "", true, 2, true, StopFault::Hold, 0},
      {"Kelunord_FI_AbreCupom,1,antes,7", "desligada", true, 1, false, StopFault::PowerOff, 0},
      {"Kelunord_FI_AbreCupom,1,antes", "sem_papel", true, 1, false, StopFault::PaperOut, 0},
      {"Kelunord_FI_LeituraX,3,antes", "resultado=-6", true, 3, false, StopFault::Result, -6},
      {"", "", false, 0, false, StopFault::Hold, 0},
      {"Kelunord_FI_VendeItem", "", false, 0, false, StopFault::Hold, 0},
      {"Kelunord_FI_VendeItem,0,antes", "", false, 0, false, StopFault::Hold, 0},
      {"Kelunord_FI_VendeItem,x,antes", "", false, 0, false, StopFault::Hold, 0},
      {"Kelunord_FI_VendeItem,1,durante", "", false, 0, false, StopFault::Hold, 0},
      {",1,antes", "", false, 0, false, StopFault::Hold, 0},
      {"Kelunord_FI_VendeItem,1,antes", "explode", false, 0, false, StopFault::Hold, 0},
      {"Kelunord_FI_VendeItem,1,antes", "resultado=", false, 0, false, StopFault::Hold, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.parada) + " / " + r.falha);
    const auto p = ParseStopPoint(r.parada, r.falha);
    ASSERT_EQ(p.has_value(), r.valid);
    if (!p) continue;
    EXPECT_EQ(p->occurrence, r.occurrence);
    EXPECT_EQ(p->after, r.after);
    EXPECT_EQ(p->fault, r.fault);
    EXPECT_EQ(p->result, r.result);
  }
}

// Only the named function counts; the point is met once, before or after
// the n-th call; new keys count again, the same keys read again do not.
TEST(StopPoint, MetOnceAtTheNthCallOfItsFunction) {
  StopCounter before;
  before.Configure("F,2,antes", "");
  EXPECT_FALSE(before.Before("F"));
  EXPECT_FALSE(before.After("F"));
  EXPECT_FALSE(before.Before("G"));
  EXPECT_TRUE(before.Before("F"));
  EXPECT_FALSE(before.After("F"));
  EXPECT_FALSE(before.Before("F"));

  StopCounter after;
  after.Configure("F,2,depois", "");
  EXPECT_FALSE(after.Before("F"));
  EXPECT_FALSE(after.After("F"));
  EXPECT_FALSE(after.Before("F"));
  EXPECT_TRUE(after.After("F"));
  EXPECT_FALSE(after.Before("F"));
  EXPECT_FALSE(after.After("F"));

  after.Configure("F,2,depois", "");  // read again unchanged: still met
  EXPECT_FALSE(after.Before("F"));
  EXPECT_FALSE(after.After("F"));
  after.Configure("F,1,depois,2", "");  // armed again
  EXPECT_FALSE(after.Before("G"));
  EXPECT_TRUE(after.Before("F") || after.After("F"));
  after.Configure("", "");
  EXPECT_FALSE(after.Before("F"));
}

}  // namespace
}  // namespace kelunord::simulator
