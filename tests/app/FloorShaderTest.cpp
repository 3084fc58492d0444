// The benchmark's floor page (bench/web/floor.html) draws with its own copy of the lighting
// program's WebGL 2 shaders; its figures mean something only while that copy is the program's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <spheres/gl/Dialect.h>
#include "LightingProgram.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page's template literal `const NAME = `...`;`, or "" when it has none.
std::string pageSource(const std::string& page, const std::string& name) {
    const std::string open = "const " + name + " = `";
    const std::size_t start = page.find(open);
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t body = start + open.size();
    const std::size_t end = page.find("`;", body);
    return end == std::string::npos ? "" : page.substr(body, end - body);
}

// Without comment lines, blank lines and trailing spaces: what the page may leave out.
std::string code(const std::string& source) {
    std::istringstream lines(source);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        line.erase(line.find_last_not_of(" \t\r") + 1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0) {
            continue;
        }
        out += line + "\n";
    }
    return out;
}

struct StageCase {
    const char* variable;
    const char* (*source)(spheres::GlApi);
};

}  // namespace

TEST(FloorPageShaders, AreTheLightingProgramsForWebGl) {
    const std::string page = readFile(SPHERES_SOURCE_DIR "/bench/web/floor.html");
    ASSERT_FALSE(page.empty()) << "bench/web/floor.html is missing";
    const StageCase stages[] = {
        {"vertexSource", lightingVertexShaderSource},
        {"fragmentSource", lightingFragmentShaderSource},
    };
    for (const StageCase& stage : stages) {
        SCOPED_TRACE(stage.variable);
        const std::string copy = pageSource(page, stage.variable);
        ASSERT_FALSE(copy.empty()) << "the page has no " << stage.variable;
        EXPECT_EQ(code(copy), code(stage.source(spheres::GlApi::es)));
    }
}
