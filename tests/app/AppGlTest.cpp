/*
 * Gives each test suite one GL context and puts the global app state and GL state back before
 * every test. Tests that need shaders and buffers call setUpScene themselves.
 */
#include "AppGlTest.h"

#include "LightingProgram.h"
#include "Scene.h"
#include "SphereBuffers.h"

using namespace spheres;

GlTestContext* AppGlTest::context = nullptr;

void AppGlTest::SetUpTestSuite() {
    context = new GlTestContext(1500, 500);
}

void AppGlTest::TearDownTestSuite() {
    delete context;
    context = nullptr;
}

void AppGlTest::SetUp() {
    REQUIRE_GL_CONTEXT(*context);
    resetAppState();
    app.window = context->get();
    setFixedGlState();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    updateProjection();
}

void AppGlTest::TearDown() {
    // A skipped SetUp made no context current, and any GL call would abort.
    if (!context->ok()) {
        return;
    }
    // The sphere meshes are globals that outlive the fixture, so a turn left in place would reach
    // the next test.
    if (insideOut) {
        turnSpheresInsideOut();
    }
    glUseProgram(0);
    glBindVertexArray(0);
}

void AppGlTest::setUpScene() {
    ASSERT_TRUE(createLightingProgram());
    createSphereBuffers();
}

void AppGlTest::turnSpheresInsideOut() {
    sphereFlat.turnInsideOut();
    sphereSmooth.turnInsideOut();
    insideOut = !insideOut;
}
