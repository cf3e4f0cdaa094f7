// Shader programs (GfxShader over the device layer's separable GLSL
// programs), the shader manager and the skinned set, on the demo data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/render/log_capture.h"
#include "tests/render/shader_fixture.h"

namespace {

using namespace qvshader;
using qvgl::channels_near;

// The program lines of a log: every "Shader NAME not found!" name, in order.
std::vector<std::string> missing_files(const std::string& log) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = log.find("Shader ", at)) != std::string::npos) {
        // A line may hold "Shader " without being about a missing file. The end found may then
        // belong to a later line, so it counts only if it comes before the next newline. On a last
        // line without a newline, find gives npos, which still compares greater than the end.
        size_t end = log.find(" not found!", at);
        size_t line = log.find('\n', at);
        if (end != std::string::npos && end < line) out.push_back(log.substr(at + 7, end - at - 7));
        // Seven is the length of "Shader ", so the search goes on just behind the word and cannot
        // find the same place again.
        at += 7;
    }
    return out;
}

// Each uniform is read in one of the two branches, since a GLSL linker may drop a uniform that
// nothing reads, and setting it by name would then fail. The switch named second selects the
// branch, so one program shows the scalar and array constants in one draw and the matrix in the
// next.
const char* const kConstants = R"(
#ifdef VERTEX_SHADER
in vec4 a_position;
void vs_main() { gl_Position = a_position; gl_FrontColor = vec4(1.0); }
#endif
#ifdef PIXEL_SHADER
uniform float level;
uniform bool flag;
uniform bool second;
uniform vec4 tint;
uniform vec3 offsets[3];
uniform mat4 pick;
void ps_main() {
    if (second)
        gl_FragColor = vec4((vec4(0.0, 1.0, 0.0, 0.0) * pick).x, tint.y, 0.0, 1.0);
    else
        gl_FragColor = vec4(level, flag ? 1.0 : 0.0, offsets[2].z, 1.0);
}
#endif
)";

// Tests that bring their own texts in their own two sets.
class OwnTextTest : public ShaderTest {
protected:
    // These two empty hooks hide any of the same name in a base fixture, so a base's
    // once-per-suite work does not run for these tests.
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    // With false, the base SetUp skips the check for the demo folder and opens the supplemental
    // folder as reslib2.
    bool useDemo() const override { return false; }
    // Folder sets list their files when they open: every text is written first.
    void SetUp() override {
        const char* red = "#ifdef VERTEX_SHADER\nin vec4 a_position;\nvoid vs_main() { gl_Position = a_position; }\n"
                          "#endif\n#ifdef PIXEL_SHADER\nvoid ps_main() { gl_FragColor = vec4(1, 0, 0, 1); }\n#endif\n";
        // Both temporaries are copies of the same text, so the offset found in one fits the other.
        // The seven characters "1, 0, 0" become "0, 1, 0", and the output turns from vec4(1, 0, 0,
        // 1) into vec4(0, 1, 0, 1).
        std::string green = std::string(red).replace(std::string(red).find("1, 0, 0"), 7, "0, 1, 0");
        supplemental.write("constants.vsh", kConstants);
        // The two stages can be told apart by colour. The vertex stage gives green and the pixel
        // stage multiplies by a constant: with blue set, both together give black, the vertex
        // stage alone green, and the pixel stage over white vertices blue.
        supplemental.write("green.vsh", R"(
#ifdef VERTEX_SHADER
in vec4 a_position;
void vs_main() { gl_Position = a_position; gl_FrontColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
#ifdef PIXEL_SHADER
uniform vec4 colour;
void ps_main() { gl_FragColor = colour * gl_Color; }
#endif
)");
        // The same name stands in both sets with different colours, so the colour drawn tells
        // which copy was read.
        primary.write("both.vsh", red);
        supplemental.write("both.vsh", green);
        supplemental.write("second.vsh", green);
        // The vertex half is valid and only the pixel half names something undeclared, on the
        // sixth line of the text. The test of broken stages relies on that position, so a line
        // added above it changes the expected message.
        supplemental.write("broken.vsh", "#ifdef VERTEX_SHADER\nin vec4 a_position;\n"
                                     "void vs_main() { gl_Position = a_position; }\n#endif\n"
                                         "#ifdef PIXEL_SHADER\nvoid ps_main() { gl_FragColor = nonsense; }\n#endif\n");
        supplemental.write("two.vsh", "#ifdef VERTEX_SHADER\nin vec4 a_position;\nvoid vs_main() { gl_Position = "
                                      "a_position; }\n#endif\n#ifdef PIXEL_SHADER\nvoid ps_main() { gl_FragColor = "
                                      "vec4(1); }\n#endif\n");
        // The function helper is declared but has no body. That passes the compiler and fails at
        // the link, which is a different path from a text that does not compile.
        supplemental.write("unlinked.vsh", "#ifdef VERTEX_SHADER\nvoid helper();\n"
                                           "void vs_main() { helper(); gl_Position = vec4(0.0); }\n#endif\n");
        ShaderTest::SetUp();
    }
};


// Constants are set through the table while the program is not yet bound, and the draw that
// follows must see them. Calls that cannot be matched to a uniform must be refused with an error
// and not silently ignored.
TEST_F(OwnTextTest, ConstantsReachTheProgramByNameWithoutBindingIt) {
    GfxShader shader("constants", "constants.vsh", "vs_main", "vs_2_0", true, "ps_main", "ps_2_0");
    ASSERT_NE(shader.vertexShader, 0);
    ASSERT_NE(shader.pixelShader, 0);
    ASSERT_GE(shader.createDeclaration(screen_quad_declaration), 0);
    gpu::constant_table* c = shader.getPixelConstants();
    const float offset[4] = {0, 0, 0.5f, 0}, tint[4] = {0, 0.5f, 0, 0};
    // The single value sits in row 1, column 0. (0, 1, 0, 0) x pick is row 1, so its x is 0.75; a
    // matrix that arrived transposed would give 0 there.
    zrMatrix pick = rows({0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(c->set_float("level", 0.25f), gpu::OK);
    EXPECT_EQ(c->set_bool("flag", true), gpu::OK);
    EXPECT_EQ(c->set_vector("offsets[2]", offset), gpu::OK);
    EXPECT_EQ(c->set_vector("tint", tint), gpu::OK);
    EXPECT_EQ(c->set_matrix("pick", pick.m), gpu::OK);
    drawScreenQuad(&shader);
    // Red is level, 0.25 x 255 = 64 or 0x40; green is the flag, 0xFF; blue is offsets[2].z, 0.5 x
    // 255 = about 0x80.
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF40FF80, 3));
    // A row-vector matrix reaches the text as given: row 1 picked by (0, 1, 0, 0) x pick.
    EXPECT_EQ(c->set_bool("second", true), gpu::OK);
    drawScreenQuad(&shader);
    // Red is the picked 0.75, about 191 or 0xBF; green is tint.y, 0.5 or about 0x80; blue is fixed
    // at 0.
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFFBF8000, 3));

    // The calls run while the array is being built, in the order of the rows; the loop below
    // merely compares the stored results. The rows cover a wrong name, a wrong index, a malformed
    // index, a wrong type and the wrong stage's table.
    const struct {
        const char* what;
        gpu::result result;
    } refused[] = {
        {"unknown name", c->set_float("missing", 1)},
        {"element past the array", c->set_vector("offsets[3]", offset)},
        {"element without its bracket", c->set_vector("offsets[2", offset)},
        {"element of no number", c->set_vector("offsets[x]", offset)},
        {"matrix into a float", c->set_matrix("level", pick.m)},
        {"float into a vector", c->set_float("tint", 1)},
        {"vertex table lacks the pixel constant", shader.getVertexConstants()->set_float("level", 1)},
    };
    for (const auto& r : refused) EXPECT_EQ(r.result, gpu::ERR_INVALIDCALL) << r.what;
    EXPECT_TRUE(c->has("offsets[1]"));
    // The array has three elements, so the question about an index must respect its bounds and not
    // just recognise the name before the bracket.
    EXPECT_FALSE(c->has("offsets[7]"));
    // The empty table of a program without a file takes everything.
    gpu::constant_table empty;
    EXPECT_EQ(empty.set_matrix("anything", pick.m), gpu::OK);
}

// Each stage is switched off in turn while the other keeps its program. This works because the
// stages are separate programs in the device and can be bound one by one.
TEST_F(OwnTextTest, EitherStageRunsFixedFunctionBesideAProgram) {
    GfxShader shader("green", "green.vsh", "vs_main", "vs_1_1", true, "ps_main", "ps_1_1");
    shader.createDeclaration(screen_quad_declaration);
    ASSERT_NE(shader.pixelShader, 0);
    const float blue[4] = {0, 0, 1, 1};
    shader.getPixelConstants()->set_vector("colour", blue);
    // Vertex program, fixed-function pixel stage: the vertex colour as it stands.
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    // The order matters: apply binds the program and its declaration, then the pixel stage alone
    // is taken away. The other way round, apply would put the pixel program back.
    shader.apply();
    shader.unbindPixelShader();
    // Four corners as x, y, z, w, already in clip space because the vertex program passes them
    // through. As a fan they make two triangles of 16-byte vertices that cover the whole target.
    const float quad[16] = {1, 1, 0, 1, -1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1};
    gfx->drawPrimitivesUP(quad, 2, 16, 0, GFX_TRIANGLE_FAN);  // FVF 0: the declaration stays
    EXPECT_EQ(dev().pixel_program(), 0);
    // Pure green is the vertex colour alone. Had the pixel program still run, green times the blue
    // constant would have left black.
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF00FF00));
    // Fixed-function vertices (screen space, white), the program's pixel stage.
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    // The stages are set on the device directly, since the shader object's apply would bind its
    // vertex program as well.
    dev().set_vertex_program(0);
    dev().set_pixel_program(shader.pixelShader);
    // The layout must match the vertex format given to the draw: four floats for the transformed
    // position, then a packed colour, 20 bytes in all. The stride is taken from the struct, so the
    // two cannot drift apart in size.
    struct {
        float x, y, z, rhw;
        uint32_t diffuse;
    } screen[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 600, 0.5f, 1, 0xFFFFFFFF}, {800, 600, 0.5f, 1, 0xFFFFFFFF},
                   {800, 0, 0.5f, 1, 0xFFFFFFFF}};  // counter-clockwise: the default culling keeps it
    EXPECT_EQ(gfx->drawPrimitivesUP(screen, 2, sizeof screen[0], int(gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE),
                                    GFX_TRIANGLE_FAN),
              gpu::OK);
    // White vertices times the constant (0, 0, 1, 1) give blue, so the constant set earlier still
    // belongs to the program after the other draws.
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF0000FF));
    // Lines (and text) draw without a vertex shader, whatever was bound before.
    shader.apply();
    gfx->drawLine2D(10, 10, 20, 20, int(0xFFFFFFFF));
    EXPECT_EQ(dev().vertex_program(), 0);
}

TEST_F(OwnTextTest, SourcesComeFromThePrimarySetFirstAndAMissingOneLeavesAnEmptyProgram) {
    GfxShader both("both", "both.vsh", "vs_main", "vs_2_0", true, "ps_main", "ps_2_0");
    GfxShader second("second", "second.vsh", "vs_main", "vs_2_0", true, "ps_main", "ps_2_0");
    both.createDeclaration(screen_quad_declaration);
    second.createDeclaration(screen_quad_declaration);
    drawScreenQuad(&both);
    // Red is the primary set's copy. The green copy of the same name in the supplemental set must
    // stay hidden, while second.vsh below exists only there and is found by falling back.
    EXPECT_TRUE(channels_near(backPixel(10, 10), 0xFFFF0000));
    drawScreenQuad(&second);
    EXPECT_TRUE(channels_near(backPixel(10, 10), 0xFF00FF00));

    LogCapture log;
    GfxShader missing("missing", "nowhere.vsh", "vs_main", "vs_2_0", true, "ps_main", "ps_2_0");
    EXPECT_TRUE(log.contains("Shader nowhere.vsh not found!"));
    EXPECT_EQ(missing.vertexShader, 0);
    EXPECT_EQ(missing.pixelShader, 0);
    EXPECT_FALSE(missing.hasPixelConstants());
    // Loads, binds and releases of the empty program are harmless.
    zrMatrix m;
    // An empty program hands out tables that accept any name, so callers can set constants without
    // first asking whether the file was loaded.
    EXPECT_EQ(missing.getVertexConstants()->set_matrix("view_proj_matrix", m.m), gpu::OK);
    EXPECT_EQ(missing.getPixelConstants()->set_float("x", 1), gpu::OK);
    missing.apply();
    missing.unbindPixelShader();
    missing.release();
    EXPECT_EQ(missing.declaration, 0);
    EXPECT_EQ(dev().vertex_program(), 0);
}

// The stages compile separately, so a pixel stage that fails leaves the vertex stage usable. The
// log must name the stage, the entry point and the file, followed by the driver's own message.
TEST_F(OwnTextTest, ABrokenStageIsLoggedWithTheCompilersMessageAndStaysEmpty) {
    LogCapture log;
    GfxShader shader("broken", "broken.vsh", "vs_main", "vs_2_0", true, "ps_main", "ps_2_0");
    EXPECT_NE(shader.vertexShader, 0);
    EXPECT_EQ(shader.pixelShader, 0);
    EXPECT_TRUE(log.contains("couldn't compile pixel shader ps_main (broken.vsh): "));
    EXPECT_TRUE(log.contains("nonsense")) << log.text();
    // The line numbers are the text's own.
    EXPECT_TRUE(log.contains("0:6(")) << log.text();
}

TEST_F(OwnTextTest, PixelPartsOnlyWhenAskedForAndTheRendererHasThem) {
    // A pixel part needs both the caller's request and the renderer's switch; either one being
    // false leaves the vertex stage alone, without any constants for the pixel side.
    const struct {
        bool pixelShadersOn;
        bool hasPixelShader;
        bool pixelPart;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        gfx->pixelShadersOn = c.pixelShadersOn;
        GfxShader shader("two", "two.vsh", "vs_main", "vs_1_1", c.hasPixelShader, c.hasPixelShader ? "ps_main" : "",
                         "ps_1_1");
        EXPECT_NE(shader.vertexShader, 0);
        EXPECT_EQ(shader.pixelShader != 0, c.pixelPart) << c.pixelShadersOn << c.hasPixelShader;
        EXPECT_EQ(shader.hasPixelConstants(), c.pixelPart);
        // Without a pixel part, unbinding leaves the device's pixel stage alone.
        GfxShader other("two", "two.vsh", "vs_main", "vs_1_1", true, "ps_main", "ps_1_1");
        other.apply();
        gpu::program_id before = dev().pixel_program();
        shader.unbindPixelShader();
        EXPECT_EQ(dev().pixel_program(), c.pixelPart ? 0 : before);
    }
    // The last case leaves the switch off, so it is put back before the fixture takes the device
    // down.
    gfx->pixelShadersOn = true;
}

TEST_F(OwnTextTest, DeclarationsAreCheckedAndADrawNeverReadsPastItsStride) {
    // Each row spoils one field of an otherwise valid element, so a refusal can be put down to
    // that field. The fields are stream, offset, type, method, usage and usage index.
    const struct {
        const char* what;
        gpu::vertex_element first;
    } refused[] = {
        {"unknown type", {0, 0, 9, 0, gpu::DECLUSAGE_POSITION, 0}},
        {"stream 1", {1, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0}},
        {"unknown usage", {0, 0, gpu::DECLTYPE_FLOAT3, 0, 8, 0}},
        {"second tangent", {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_TANGENT, 1}},
        {"texture set 8", {0, 0, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 8}},
    };
    for (const auto& r : refused) {
        // The call takes no count, so the list must finish with the end marker. A list of nothing
        // but that marker has no elements and is refused too, as checked below.
        gpu::vertex_element elements[2] = {r.first, gpu::DECL_END};
        gpu::declaration_id d = 0;
        EXPECT_EQ(dev().create_vertex_declaration(elements, &d), gpu::ERR_INVALIDCALL) << r.what;
    }
    gpu::declaration_id empty = 0;
    EXPECT_EQ(dev().create_vertex_declaration(&gpu::DECL_END, &empty), gpu::ERR_INVALIDCALL);
    gpu::declaration_id plain = 0;
    ASSERT_EQ(dev().create_vertex_declaration(plain_mesh_declaration, &plain), gpu::OK);
    dev().set_vertex_declaration(plain);
    // Thirty floats are three vertices of 40 bytes, enough for one triangle at the full stride. At
    // a stride of 20 the declaration's elements would reach beyond their vertex, so the draw is
    // refused before it reads anything.
    float vertices[3 * 10] = {};
    EXPECT_EQ(dev().draw_primitive_up(gpu::PT_TRIANGLELIST, 1, vertices, 20), gpu::ERR_INVALIDCALL);
    EXPECT_EQ(dev().draw_primitive_up(gpu::PT_TRIANGLELIST, 1, vertices, 40), gpu::OK);
    // FVF draws take over again after set_fvf.
    dev().set_fvf(gpu::FVF_XYZ);
    // Setting a vertex format drops the bound declaration, so the two ways of describing vertices
    // are not active together.
    EXPECT_EQ(dev().vertex_declaration(), 0);
    dev().release_vertex_declaration(plain);
    // The bump programs read a tangent and a binormal beside the texture sets.
    const gpu::vertex_element bumped[] = {
        {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
        {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_TANGENT, 0},
        {0, 24, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_BINORMAL, 0},
        gpu::DECL_END,
    };
    gpu::declaration_id withTangents = 0;
    ASSERT_EQ(dev().create_vertex_declaration(bumped, &withTangents), gpu::OK);
    // A shader text has to declare its inputs under exactly these names to receive the elements,
    // just as the texts above use a_position.
    EXPECT_STREQ(gpu::attribute_name(gpu::DECLUSAGE_TANGENT, 0), "a_tangent");
    EXPECT_STREQ(gpu::attribute_name(gpu::DECLUSAGE_BINORMAL, 0), "a_binormal");
    dev().release_vertex_declaration(withTangents);
}

// ---- the demo set ----

const char* const set20[] = {"envmap_2_0_hi.vsh",    "envmapSpec_2_0_hi.vsh",     "dlight_2_0_hi.vsh",
                             "dlightSpec_2_0_hi.vsh", "planet_2_0_hi.vsh",         "planetCloud_2_0.vsh",
                             "planetglow_1_1.vsh",    "glowFullScreen_2_0.vsh",    "glowFullScreen8Tap_2_0.vsh",
                             "pos.vsh",               "planetGlowFade_1_1.vsh"};
// The order in both lists counts, because they are compared with the log from first to last. One
// file stands here twice since two programs are built from it and each load reports the missing
// file on its own.
const char* const set11[] = {"specularAdd_1_1.vsh",    "specularAddSpec_1_1.vsh", "dlight_1_1_hi.vsh",
                             "dlight_1_1_hi.vsh",      "envmap_1_1_lo.vsh",       "envmapSpec_1_1_hi.vsh",
                             "pos.vsh",                "planet_1_1_hi.vsh",       "glowFullScreen_1_1.vsh",
                             "glowFullScreen2_1_1.vsh", "planetglow_1_1.vsh",     "planetCloud_1_1_lo.vsh",
                             "planetGlowFade_1_1.vsh"};

// The test's own sets hold none of these files, so each request ends in a "not found" line and the
// log becomes a list of what was asked for, in order.
TEST_F(OwnTextTest, EachDeviceAsksForItsSetInOrderAndAMissingCubeMapEndsTheSetUp) {
    const struct {
        float vs, ps;
        std::vector<std::string> files;
        int shaderModel;
        std::vector<std::string> skinned;
    } devices[] = {
        {2.0f, 2.0f, {std::begin(set20), std::end(set20)}, 2,
         {"skelanimmatrix_2_0.vsh", "skelanim_unlit_1_1.vsh", "skelanim_depth_1_1.vsh", "skelanim_entropy_2_0.vsh"}},
        {1.1f, 1.1f, {std::begin(set11), std::end(set11)}, 0,
         {"skelanimmatrix_1_1.vsh", "skelanim_unlit_1_1.vsh", "skelanim_depth_1_1.vsh", "skelanim_entropy_1_1.vsh"}},
        // Pixel 2.0 with vertex 1.1: the manager's 1.1 set, the skinned set's 2.0 files.
        {1.1f, 2.0f, {std::begin(set11), std::end(set11)}, 0,
         {"skelanimmatrix_2_0.vsh", "skelanim_unlit_1_1.vsh", "skelanim_depth_1_1.vsh", "skelanim_entropy_2_0.vsh"}},
    };
    ShaderMgr* m = ShaderMgr::instance();
    for (const auto& d : devices) {
        // The versions must be lowered before init, which chooses the set from them. The manager
        // takes its 2.0 set only if vertex and pixel versions both reach 2.0; the skinned set goes
        // by the pixel version in these cases.
        versions(d.vs, d.ps);
        LogCapture log;
        m->init();
        EXPECT_EQ(missing_files(log.text()), d.files) << d.ps;
        EXPECT_EQ(m->shaderModel, d.shaderModel);
        EXPECT_TRUE(log.contains("Couldn't load Normalization Cube Map!"));
        // The set-up ended at the cube map: nothing after it was made.
        EXPECT_EQ(m->cloudMap, 0);
        // Init reaches the skinned set and the particle shaders after the cube map, so an early
        // end leaves both untouched. The glow targets do not depend on the cube and can still be
        // made.
        EXPECT_EQ(SkinnedShaderSet::instance()->litShader, nullptr);
        EXPECT_EQ(counts.create, 0);
        EXPECT_TRUE(m->glowTargetsReady());
        // Clearing the log separates the skinned set's requests from the manager's, which were
        // checked above.
        log.clear();
        SkinnedShaderSet::instance()->setUp();
        EXPECT_EQ(missing_files(log.text()), d.skinned);
        EXPECT_TRUE(log.contains("Couldn't load decay.png!"));
        // Both sets are released so that the next device starts from nothing. The skinned set
        // fills in just what is missing and would otherwise keep objects made for the previous
        // versions.
        SkinnedShaderSet::instance()->release();
        m->releaseShaders();
    }
}

// Set-up only looks for the cube's file, so a file that is there but no cube
// map lets the set-up go on; the first need reports it, once, and gets none.
class DamagedCubeTest : public OwnTextTest {
protected:
    void SetUp() override {
        // The fixture sets quality 2, which asks for the 512 file, so this is the name to damage.
        // It is written before the base SetUp because the folder is listed when it opens.
        supplemental.write("normalizer_512.dds", "DDS but not a picture");
        OwnTextTest::SetUp();
    }
};

TEST_F(DamagedCubeTest, ACubeFileThatDoesNotDecodeIsReportedAtItsFirstUse) {
    ShaderMgr* m = ShaderMgr::instance();
    LogCapture log;
    m->init();
    EXPECT_FALSE(log.contains("Couldn't load Normalization Cube Map!"));
    // The cloud map is loaded after the cube's check, so a complaint about it proves that the
    // set-up went past the cube.
    EXPECT_TRUE(log.contains("Couldn't load ExtPlanetCloudMap.png!")) << "the set-up stopped at the cube";
    log.clear();
    EXPECT_EQ(m->normaliserCubeMap(), 0);
    EXPECT_TRUE(log.contains("normalizer_512.dds is no cube map"));
    EXPECT_TRUE(log.contains("Couldn't load Normalization Cube Map!"));
    log.clear();
    // The failure is remembered: a second request gives 0 again without another attempt showing in
    // the log, so a technique that asks every frame does not flood it.
    EXPECT_EQ(m->normaliserCubeMap(), 0);
    EXPECT_EQ(log.text(), "");
}

TEST_F(OwnTextTest, ALinkFailureEndsTheProcessWithOne) {
    // The threadsafe style starts the test program anew for the child instead of just forking,
    // which matters once a graphics driver may have started threads. The child therefore runs the
    // fixture's SetUp again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No pixel part is asked for, so the vertex program's link is the one thing that can fail.
    // Failing ends the whole process with code 1, hence the child process.
    EXPECT_EXIT(GfxShader("unlinked", "unlinked.vsh", "vs_main", "vs_1_1", false, "", ""),
                ::testing::ExitedWithCode(1), "Failed to create vertex shader");
}

// An empty log is the strictest check available here: a missing file, a compile error or a mere
// warning of the driver would all show up in it.
TEST_F(ShaderTest, EveryDeviceBuildsEveryDemoProgramWithoutACompilerMessage) {
    const struct {
        float vs, ps;
        int shaderModel;
    } devices[] = {{2.0f, 2.0f, 2}, {1.1f, 1.1f, 0}, {1.1f, 2.0f, 0}};
    ShaderMgr* m = ShaderMgr::instance();
    SkinnedShaderSet* s = SkinnedShaderSet::instance();
    for (const auto& d : devices) {
        versions(d.vs, d.ps);
        // The skinned set keeps what it already has, so it must be emptied before init or the
        // second and third devices would be tested with the first one's programs.
        s->release();
        LogCapture log;
        m->init();
        EXPECT_EQ(log.text(), "") << d.vs << "/" << d.ps;
        EXPECT_EQ(m->shaderModel, d.shaderModel);
        std::vector<GfxShader*> withPixel = {m->glowShader,     m->dlightShader,     m->dlightSpecShader,
                                             m->envmapShader,   m->envmapSpecShader, m->planetShader,
                                             m->planetGlowShader, m->planetGlowFadeShader, m->glowShader2,
                                             ShaderMgr::cloudShader, s->litShader, s->unlitShader,
                                             s->depthShader,   s->dissolveShader};
        // The specular-add programs exist in the 1.1 set alone; the 2.0 set leaves both pointers
        // null, so callers must check before using them.
        if (d.shaderModel == 0) {
            withPixel.push_back(m->specularAddShader);
            withPixel.push_back(m->specularAddSpecShader);
        } else {
            EXPECT_EQ(m->specularAddShader, nullptr);
            EXPECT_EQ(m->specularAddSpecShader, nullptr);
        }
        for (GfxShader* p : withPixel) {
            ASSERT_NE(p, nullptr);
            EXPECT_NE(p->vertexShader, 0);
            EXPECT_NE(p->pixelShader, 0);
            EXPECT_NE(p->declaration, 0);
        }
        ASSERT_NE(m->posShader, nullptr);
        EXPECT_NE(m->posShader->vertexShader, 0);
        EXPECT_EQ(m->posShader->pixelShader, 0);
        // On the 1.1 set the two direct-light programs come from one file, as two programs.
        EXPECT_NE(m->dlightShader, m->dlightSpecShader);
        EXPECT_NE(m->dlightShader->vertexShader, m->dlightSpecShader->vertexShader);
        // The cube map is made by this call, while the other textures were loaded during set-up.
        for (gpu::surface_id t : {m->normaliserCubeMap(), m->cloudMap, m->envSpecMap, s->decayMap, s->deathMap,
                                  s->transportMap})
            EXPECT_NE(t, 0);
        EXPECT_EQ(counts.create, 1);
        // The particle shaders are made once per init, so the count is cleared for the next
        // device.
        counts.create = 0;
    }
}

// The same triangle is drawn by the fixed-function stages and by the program, and the two pictures
// are compared. Surfaces drawn in several passes need both paths to cover the same pixels.
TEST_F(ShaderTest, PosShaderCoversThePixelsOfTheFixedFunctionDraw) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    ASSERT_NE(m->posShader->vertexShader, 0);
    // A texture of four colours, so that texture coordinates count too.
    int texture = gfx->createTexture(4, 4, nullptr, 0, 0);
    std::vector<uint32_t> pixels(16);
    // The colour depends on whether x and y lie in the same half: texels 0 and 10 get the first
    // colour, texels 2 and 8 the second. A flipped or shifted coordinate therefore changes the
    // picture.
    for (int i = 0; i < 16; ++i) pixels[size_t(i)] = (i % 4 < 2) == (i / 4 < 2) ? 0xFFFF4020 : 0xFF2080FF;
    writeTexture(texture, pixels);
    gpu::surface_id object = gfx->getTextureInfo(texture)->object;

    // M turns and moves the triangle, W moves it away from the eye, P is a perspective projection.
    zrMatrix M = rows({0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 0.3f, -0.2f, 0, 1});
    zrMatrix W = rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 4, 1});
    // With 1 and 100, q is 100/99. A depth of 1 maps to q - q = 0 and a depth of 100 to (100q - q)
    // / 100 = 1, so the range between the planes fills 0 to 1.
    float zn = 1, zf = 100, q = zf / (zf - zn);
    zrMatrix P = rows({1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, q, 1, 0, 0, -q * zn, 0});
    // Position, normal and two texture coordinate pairs make ten floats, the same layout that the
    // vertex format of the fixed-function draw describes.
    const zrVertex triangle[3] = {{-1.5f, -1, 0.5f, 0, 0, -1, 0, 1, 0, 1},
                                  {1.5f, -1.2f, -0.5f, 0, 0, -1, 1, 1, 1, 1},
                                  {0.1f, 1.4f, 0, 0, 0, -1, 0.5f, 0, 0.5f, 0}};
    auto draw = [&](bool programmed) {
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gpu::device& d = dev();
        d.set_render_state(gpu::RS_LIGHTING, 0);
        d.set_render_state(gpu::RS_CULLMODE, 1);
        d.set_texture(0, object);
        if (programmed) {
            m->posShader->apply();
            // The fixed-function path takes the three matrices one by one, while the program takes
            // a single one. The product keeps the order world, view, projection, and is transposed
            // for the program's constant.
            zrMatrix all = transposed(product(product(M, W), P));
            ASSERT_EQ(m->posShader->getVertexConstants()->set_matrix("view_proj_matrix", all.m), gpu::OK);
        } else {
            d.set_vertex_program(0);
            d.set_fvf(gpu::FVF_XYZ | gpu::FVF_NORMAL | (2u << gpu::FVF_TEXCOUNT_SHIFT));
            d.set_transform(gpu::TS_WORLD, M.m);
            d.set_transform(gpu::TS_VIEW, W.m);
            d.set_transform(gpu::TS_PROJECTION, P.m);
        }
        ASSERT_EQ(d.draw_primitive_up(gpu::PT_TRIANGLELIST, 1, triangle, sizeof(zrVertex)), gpu::OK);
    };
    setClear(0xFF000000);
    draw(false);
    std::vector<uint32_t> fixed;
    // Every third pixel in both directions gives 267 x 200 = 53400 samples. The second pass walks
    // them in the same order, so one running index finds the matching sample.
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3) fixed.push_back(backPixel(x, y));
    draw(true);
    int covered = 0, differ = 0;
    size_t i = 0;
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3, ++i) {
            uint32_t p = backPixel(x, y);
            covered += fixed[i] != 0xFF000000u;
            if (!channels_near(p, fixed[i], 4)) ++differ;
        }
    // Two empty pictures would agree perfectly, so a minimum of covered samples shows that the
    // triangle was really drawn.
    EXPECT_GT(covered, 2000);
    EXPECT_EQ(differ, 0);
    gfx->releaseTexture(texture);
}

// The cube map and the glow targets cost a start much and most frames never
// use them: the set-up only finds the cube's file; the first technique that
// samples the cube and the first glow pass make them, once.
TEST_F(ShaderTest, TheCubeMapAndTheGlowTargetsAreMadeOnFirstNeed) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    EXPECT_EQ(m->normaliserCube, 0);
    EXPECT_EQ(m->glowTarget, 0);
    EXPECT_EQ(m->blurTarget, 0);
    EXPECT_EQ(m->glowDepth, 0);
    const gpu::surface_id cube = m->normaliserCubeMap();
    gpu::surface_desc desc;
    ASSERT_TRUE(dev().describe(cube, &desc));
    EXPECT_EQ(desc.kind, gpu::surface_kind::cube);
    EXPECT_EQ(desc.width, 512);
    // A second request must return the same surface and not load another cube.
    EXPECT_EQ(m->normaliserCubeMap(), cube);
    ASSERT_TRUE(m->glowTargetsReady());
    const gpu::surface_id glow = m->glowTarget;
    for (gpu::surface_id t : {m->glowTarget, m->blurTarget}) {
        ASSERT_TRUE(dev().describe(t, &desc));
        EXPECT_EQ(desc.kind, gpu::surface_kind::render_target);
        EXPECT_EQ(desc.width, 512);
        EXPECT_EQ(pixelOf(t, 511, 0), 0u);
    }
    EXPECT_TRUE(m->glowTargetsReady());
    EXPECT_EQ(m->glowTarget, glow);
    // A new quality drops the old cube: the next need makes the new one.
    m->setQuality(0);
    EXPECT_EQ(m->normaliserCube, 0);
    // The old cube has to be gone from the device, not just forgotten by the manager, or each
    // quality change would leak one.
    EXPECT_FALSE(dev().describe(cube, &desc));
    ASSERT_TRUE(dev().describe(m->normaliserCubeMap(), &desc));
    EXPECT_EQ(desc.width, 128);
}

TEST_F(ShaderTest, AQualityChangeRebuildsTheProgramsAndKeepsTheGlowTargets) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    // The targets are made on demand, so they are requested here to give the quality changes
    // something to keep.
    ASSERT_TRUE(m->glowTargetsReady());
    gpu::surface_id glow = m->glowTarget, blur = m->blurTarget, depth = m->glowDepth;
    gpu::program_id dlight = m->dlightShader->vertexShader;
    GfxShader* lit = SkinnedShaderSet::instance()->litShader;
    int programs = dev().program_count();
    const struct {
        int quality;
        int cubeSize;
    } levels[] = {{1, 256}, {0, 128}, {5, 512}, {2, 512}};
    // Quality 5 is no known level and gets the 512 cube, as level 2 does. The last level equals
    // the one that init ran with, so the program count afterwards can be compared with the count
    // before.
    for (const auto& l : levels) {
        m->setQuality(l.quality);
        gpu::surface_desc cube;
        ASSERT_TRUE(dev().describe(m->normaliserCubeMap(), &cube)) << l.quality;
        EXPECT_EQ(cube.width, l.cubeSize) << l.quality;
        EXPECT_EQ(cube.kind, gpu::surface_kind::cube);
    }
    EXPECT_NE(m->dlightShader->vertexShader, dlight);
    EXPECT_EQ(dev().program_count(), programs);  // the old programs were released
    EXPECT_EQ(m->glowTarget, glow);
    EXPECT_EQ(m->blurTarget, blur);
    EXPECT_EQ(m->glowDepth, depth);
    // The skinned set only fills what is missing.
    EXPECT_EQ(SkinnedShaderSet::instance()->litShader, lit);
}

TEST_F(ShaderTest, AResetRestoresBlackGlowTargetsAndTheSkinnedSet) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    ASSERT_TRUE(m->glowTargetsReady());
    // The target is filled with red first. Black after the reset then proves that it was cleared
    // anew and did not merely keep its old content.
    ASSERT_EQ(dev().color_fill(m->glowTarget, nullptr, 0xFFFF0000), gpu::OK);
    ASSERT_TRUE(gfx->resetDevice());
    EXPECT_EQ(counts.releaseShaders, 1);
    EXPECT_EQ(counts.releaseObjects, 1);
    EXPECT_EQ(counts.restoreObjects, 1);
    EXPECT_EQ(counts.create, 2);  // at set-up and after the reset
    ASSERT_NE(m->glowTarget, 0);
    ASSERT_NE(m->blurTarget, 0);
    EXPECT_NE(m->glowDepth, 0);
    EXPECT_EQ(pixelOf(m->glowTarget, 100, 100), 0u);
    EXPECT_EQ(pixelOf(m->blurTarget, 511, 511), 0u);
    SkinnedShaderSet* s = SkinnedShaderSet::instance();
    ASSERT_NE(s->litShader, nullptr);
    EXPECT_NE(s->litShader->vertexShader, 0);
    EXPECT_NE(s->decayMap, 0);
    // The manager's own programs survive the reset.
    EXPECT_NE(m->dlightShader->vertexShader, 0);
}

TEST_F(ShaderTest, TextureFilteringSetsTheStagesSamplers) {
    ShaderMgr* m = ShaderMgr::instance();
    int most = dev().max_anisotropy();
    // Mode 1 uses half of what the device offers and mode 2 all of it: with a maximum of 16 these
    // are 8 and 16. Mode 0 filters linearly with an anisotropy of 1.
    const struct {
        int mode;
        uint32_t filter;
        uint32_t anisotropy;
    } cases[] = {
        {0, gpu::TEXF_LINEAR, 1},
        {1, gpu::TEXF_ANISOTROPIC, uint32_t(most >> 1)},
        {2, gpu::TEXF_ANISOTROPIC, uint32_t(most)},
        {7, gpu::TEXF_ANISOTROPIC, 99},  // another mode leaves MAXANISOTROPY as it was
    };
    for (const auto& c : cases) {
        // A recognisable value is written before each case, so a mode that does not touch the
        // setting can be told from one that sets it.
        dev().set_sampler_state(2, gpu::SAMP_MAXANISOTROPY, 99);
        m->setTextureFiltering(c.mode);
        m->applyTextureFiltering(2);
        EXPECT_EQ(dev().get_sampler_state(2, gpu::SAMP_MAGFILTER), c.filter) << c.mode;
        EXPECT_EQ(dev().get_sampler_state(2, gpu::SAMP_MINFILTER), c.filter) << c.mode;
        EXPECT_EQ(dev().get_sampler_state(2, gpu::SAMP_MIPFILTER), gpu::TEXF_LINEAR) << c.mode;
        EXPECT_EQ(dev().get_sampler_state(2, gpu::SAMP_MAXANISOTROPY), c.anisotropy) << c.mode;
    }
}

TEST(ShaderMgrOptions, GlowAndSpecularAddFollowTheSetAndTheQuality) {
    ShaderMgr* m = ShaderMgr::instance();
    // The new glow needs the 2.0 set and at least quality 1; the specular add needs the 1.1 set
    // and quality 2. No row has both.
    const struct {
        int shaderModel, quality;
        bool newGlow, specularAdd;
    } cases[] = {
        {2, 0, false, false}, {2, 1, true, false}, {2, 2, true, false},
        {0, 0, false, false}, {0, 1, false, false}, {0, 2, false, true},
    };
    // The manager is shared by all tests in the process and no fixture resets it here, so the two
    // fields are put back afterwards.
    int savedModel = m->shaderModel, savedQuality = m->quality;
    for (const auto& c : cases) {
        m->shaderModel = c.shaderModel;
        m->quality = c.quality;
        EXPECT_EQ(m->useNewGlow(), c.newGlow) << c.shaderModel << "/" << c.quality;
        EXPECT_EQ(m->useSpecularAdd(), c.specularAdd) << c.shaderModel << "/" << c.quality;
    }
    m->shaderModel = savedModel;
    m->quality = savedQuality;
    const struct {
        int quality;
        const char* file;
    } cubes[] = {{0, "normalizer_128.dds"}, {1, "normalizer_256.dds"}, {2, "normalizer_512.dds"},
                 {5, "normalizer_512.dds"}, {-1, "normalizer_512.dds"}};
    for (const auto& c : cubes) EXPECT_STREQ(ShaderMgr::normaliserFile(c.quality), c.file) << c.quality;
}

TEST_F(OwnTextTest, GlowQueuesSkipFlagThreeMapsAndTheFrameEndsWithEmptyEffects) {
    ShaderMgr* m = ShaderMgr::instance();
    int flagged = gfx->createTexture(4, 4, nullptr, 0, 0);
    int plain = gfx->createTexture(4, 4, nullptr, 0, 0);
    const_cast<GfxTextureInfo*>(gfx->getTextureInfo(flagged))->dbFlag3 = true;
    zrMesh mesh;
    mesh.materials.resize(2);
    // A slot of -1 means no texture. Zero would be taken for a handle, and the mesh would release
    // a texture that it does not own.
    for (zrMaterial& material : mesh.materials) std::fill(std::begin(material.textures), std::end(material.textures), -1);
    // The mesh releases the two textures when it goes.
    mesh.materials[0].textures[4] = flagged;
    mesh.materials[1].textures[4] = plain;
    zrMatrix at;
    m->queueGlowSection(&mesh, 0, at);
    m->queueGlowSection(&mesh, 1, at);
    m->queueGlowSectionCallback(&mesh, 0, at, nullptr, 1);
    m->queueGlowSectionCallback(&mesh, 1, at, nullptr, 2.5f);
    // Four calls leave two entries: in both queues the section with the flagged texture was
    // dropped and section 1 was kept.
    ASSERT_EQ(m->glowSections.size(), 1u);
    EXPECT_EQ(m->glowSections[0].section, 1);
    ASSERT_EQ(m->glowCallbackSections.size(), 1u);
    EXPECT_EQ(m->glowCallbackSections[0].callbackValue, 2.5f);
    m->queueOccluder(&mesh, at);
    m->queueAnimatedOccluder(&mesh, at, 3, 4, 0.25f);
    ASSERT_EQ(m->glowOccluders.size(), 2u);
    // A plain occluder carries -1 in its frame and blend fields, which tells it apart from an
    // animated one in the same queue.
    EXPECT_EQ(m->glowOccluders[0].frameA, -1);
    EXPECT_EQ(m->glowOccluders[0].blend, -1.0f);
    EXPECT_EQ(m->glowOccluders[1].frameB, 4);
    m->queueGlowHeatTrail(nullptr, at);
    m->queueGlow(nullptr);

    // Without a sky box (or one without its cube) the frame only empties the
    // effects. The glow needs its targets: the manager's init makes them.
    m->init();
    m->finishFrame();
    EXPECT_EQ(counts.glowPasses, 0);
    EXPECT_TRUE(m->glowEffects.empty());
    zrSkyBox* box = reinterpret_cast<zrSkyBox*>(&mesh);  // only its address is kept
    m->setSkyBox(box);
    // A sky box alone is not enough: the fixture's service still answers that its cube is not
    // loaded, and the glow stays off until that answer changes.
    EXPECT_FALSE(m->glowEnabled());
    counts.skyCube = true;
    EXPECT_TRUE(m->glowEnabled());
    m->finishFrame();
    EXPECT_EQ(counts.glowPasses, 1);
    // The manager outlives this test, and the address it holds is that of a local mesh, so it must
    // be cleared before the mesh goes.
    m->setSkyBox(nullptr);

    m->clearLists();
    EXPECT_TRUE(m->glowSections.empty() && m->glowCallbackSections.empty() && m->glowOccluders.empty() &&
                m->glowHeatTrails.empty());
    // Emptying the lists clears the beams as well. The fixture's own call to clearLists came
    // before the counts were zeroed, so the one counted is the call above.
    EXPECT_EQ(counts.beams, 1);
}

}  // namespace
