/*
 * Builds the GLSL program that lights the spheres and records its locations in app, where the
 * buffer setup and the drawing code pick them up. The sources are put together at compile time
 * from stage bodies shared by both APIs. Building runs in a fixed order: compile, link, look up
 * the locations, then set the uniforms that stay constant. The matrices are left to the drawing
 * code, which sets them for each sphere.
 */
#include "LightingProgram.h"

#include <spheres/gl/Shader.h>

#include "AppState.h"

using namespace spheres;

namespace {

// The stages without their version line; the vertex stage also without its closing brace, so
// that ES can end main with its point size.
constexpr char vertexStage[] = R"(uniform mat4 matrixModelView;
uniform mat4 matrixModelViewProjection;
uniform mat4 matrixNormal;

layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;
layout(location = 2) in vec2 vertexTexCoord;

out vec3 esVertex;
out vec3 esNormal;
out vec2 texCoord0;

void main()
{
    esVertex = vec3(matrixModelView * vec4(vertexPosition, 1.0));
    // w = 1 is harmless: the normal matrix has no translation.
    esNormal = vec3(matrixNormal * vec4(vertexNormal, 1.0));
    texCoord0 = vertexTexCoord;
    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);
)";
constexpr char vertexStageEnd[] = "}\n";
// Interpolation shortens normals, hence the normalize. reflect expects the direction in which
// light travels, hence the minus sign. With the values set below, an untextured fragment facing
// the light has 0.3 * 0.5 + 0.7 * 0.7 = 0.64 before the highlight, which adds at most 0.4.
constexpr char fragmentStage[] = R"(uniform vec4 lightPosition;
uniform vec4 lightAmbient;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform float materialShininess;
uniform sampler2D map0;
uniform bool textureUsed;

in vec3 esVertex;
in vec3 esNormal;
in vec2 texCoord0;

out vec4 fragColor;

void main()
{
    vec3 normal = normalize(esNormal);
    vec3 light;
    if (lightPosition.w == 0.0)
        light = normalize(lightPosition.xyz);
    else
        light = normalize(lightPosition.xyz - esVertex);
    vec3 view = normalize(-esVertex);
    vec3 reflectVec = reflect(-light, normal);

    vec3 color = lightAmbient.rgb * materialAmbient.rgb;
    color += lightDiffuse.rgb * materialDiffuse.rgb * max(dot(normal, light), 0.0);
    if (textureUsed)
        color *= texture(map0, texCoord0).rgb;
    // Added after the texture so highlights stay white.
    color += pow(max(dot(view, reflectVec), 0.0), materialShininess) * lightSpecular.rgb *
             materialSpecular.rgb;
    fragColor = vec4(color, materialDiffuse.a);
}
)";

// GLSL wants the version directive ahead of all other code, so it leads each joined source.
constexpr auto desktopVertexSource = joinLiterals("#version 330\n", vertexStage, vertexStageEnd);
constexpr auto desktopFragmentSource = joinLiterals("#version 330\n", fragmentStage);
constexpr auto esVertexSource =
    joinLiterals(glslEsVersion, vertexStage, glslEsPointSize, vertexStageEnd);
constexpr auto esFragmentSource = joinLiterals(glslEsVersion, fragmentStage);

// Only reports; it does not stop the build. A shader that failed to compile makes the link fail,
// and the caller learns of it there.
void checkCompiled(GLuint shader, const char* header) {
    if (!shaderCompiled(shader)) {
        printShaderLog(shader, header);
    }
}

}  // namespace

// The pointer refers to a constant with static storage: it stays valid for the whole run and must
// not be freed.
const char* lightingVertexShaderSource(GlApi api) {
    return api == GlApi::desktop ? desktopVertexSource.data() : esVertexSource.data();
}

const char* lightingFragmentShaderSource(GlApi api) {
    return api == GlApi::desktop ? desktopFragmentSource.data() : esFragmentSource.data();
}

bool createLightingProgram() {
    return createLightingProgram(lightingVertexShaderSource(), lightingFragmentShaderSource());
}

bool createLightingProgram(const char* vertexSource, const char* fragmentSource) {
    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint program = glCreateProgram();
    // Stored before the outcome is known, so a nonzero name is no proof of a usable program; the
    // return value is.
    app.lightingProgram = program;

    // A null length array tells GL that the source is NUL-terminated.
    glShaderSource(vertexShader, 1, &vertexSource, nullptr);
    glShaderSource(fragmentShader, 1, &fragmentSource, nullptr);
    glCompileShader(vertexShader);
    glCompileShader(fragmentShader);
    checkCompiled(vertexShader, vertexShaderLogHeader);
    checkCompiled(fragmentShader, fragmentShaderLogHeader);

    // Linked even after a failed compile, which then prints the program's log as well.
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);

    // glUniform calls act on the program in use, so it has to stay current until the last value
    // below is set.
    glUseProgram(program);
    // Locations exist only after linking. A name that is missing, or that the linker dropped as
    // unused, yields -1, which glUniform calls ignore.
    app.uModelView = glGetUniformLocation(program, "matrixModelView");
    app.uModelViewProjection = glGetUniformLocation(program, "matrixModelViewProjection");
    app.uNormalMatrix = glGetUniformLocation(program, "matrixNormal");
    app.uLightPosition = glGetUniformLocation(program, "lightPosition");
    app.uLightAmbient = glGetUniformLocation(program, "lightAmbient");
    app.uLightDiffuse = glGetUniformLocation(program, "lightDiffuse");
    app.uLightSpecular = glGetUniformLocation(program, "lightSpecular");
    app.uMaterialAmbient = glGetUniformLocation(program, "materialAmbient");
    app.uMaterialDiffuse = glGetUniformLocation(program, "materialDiffuse");
    app.uMaterialSpecular = glGetUniformLocation(program, "materialSpecular");
    app.uMaterialShininess = glGetUniformLocation(program, "materialShininess");
    app.uMap0 = glGetUniformLocation(program, "map0");
    app.uTextureUsed = glGetUniformLocation(program, "textureUsed");
    // The built-in vertex stage fixes these at 0, 1 and 2. Asking for them lets other sources
    // place their attributes elsewhere, since uploadSphere uses the stored values.
    app.aPosition = glGetAttribLocation(program, "vertexPosition");
    app.aNormal = glGetAttribLocation(program, "vertexNormal");
    app.aTexCoord = glGetAttribLocation(program, "vertexTexCoord");

    // w = 0: a directional light from behind the viewer, fixed in eye space.
    const float lightPosition[] = {0.0f, 0.0f, 1.0f, 0.0f};
    const float lightAmbient[] = {0.3f, 0.3f, 0.3f, 1.0f};
    const float lightDiffuse[] = {0.7f, 0.7f, 0.7f, 1.0f};
    const float lightSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float materialAmbient[] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float materialDiffuse[] = {0.7f, 0.7f, 0.7f, 1.0f};
    const float materialSpecular[] = {0.4f, 0.4f, 0.4f, 1.0f};
    glUniform4fv(app.uLightPosition, 1, lightPosition);
    glUniform4fv(app.uLightAmbient, 1, lightAmbient);
    glUniform4fv(app.uLightDiffuse, 1, lightDiffuse);
    glUniform4fv(app.uLightSpecular, 1, lightSpecular);
    glUniform4fv(app.uMaterialAmbient, 1, materialAmbient);
    glUniform4fv(app.uMaterialDiffuse, 1, materialDiffuse);
    glUniform4fv(app.uMaterialSpecular, 1, materialSpecular);
    // The exponent narrows the highlight: where the dot product is 0.9, 0.9 to the power 16 leaves
    // about 0.19, and the specular colour of 0.4 brings that to about 0.07.
    glUniform1f(app.uMaterialShininess, 16.0f);
    // A sampler takes the number of a texture unit, not a texture name; 0 matches the GL_TEXTURE0
    // that drawScene activates.
    glUniform1i(app.uMap0, 0);
    // A starting value: drawScene overwrites it for the left and right spheres.
    glUniform1i(app.uTextureUsed, 1);

    glUseProgram(0);
    // The program keeps them alive while they stay attached.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);

    // The link status alone decides the result; compile logs have been printed by now.
    if (programLinked(program)) {
        return true;
    }
    printProgramLog(program);
    return false;
}
