#pragma once

#include <gtest/gtest.h>

#include "AppState.h"
#include "GlTestContext.h"

// One hidden 1500 x 500 window per test program; each test starts from the start-up AppState and
// the fixed GL state, with the meshes facing outwards.
class AppGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The lighting program and both spheres' buffers, as main sets them up.
    void setUpScene();
    void turnSpheresInsideOut();

    static GlTestContext* context;

private:
    bool insideOut = false;
};
