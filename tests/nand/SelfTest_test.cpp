#include "HwFixture.h"

class SelfTest : public HwFixture {};

TEST_F(SelfTest, CleanFpgaPasses) {
    MakeHw(sim::FpgaKind::Streaming);
    EXPECT_TRUE(api->SpeedUpInstalled());
}
