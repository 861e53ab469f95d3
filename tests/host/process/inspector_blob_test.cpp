// inspector_blob_test.cpp - test side: the inspector's model from the applet's process to
// velkar: everything the panels show arrives, texels travel once per version, and a blob cut
// anywhere or holding impossible counts is refused whole, leaving velkar's model as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "host/process/inspector_blob.h"

namespace {

// Fills a model with at least one entry for each list the panels show, which the tests encode to a
// blob and decode into a second model. The encoder takes a SentTexels that lives across calls and
// remembers which texture versions have gone out; the decoder in turn keeps texels already in the
// target model. Blobs of one sender therefore have to be decoded in order into the same model.
// Damaged blobs are made by cutting, extending or overwriting a good one.
host::InspectorModel Sample() {
    host::InspectorModel m;
    m.serial = 42;
    m.appName = "velkar_02";
    m.device = "keypad-small: 128x160, 16-bit";
    m.addSample({10.f, 4.f, 3.f, 3.f});
    m.addSample({11.f, 5.f, 3.f, 3.f});
    m.fps = 99.5f;
    m.frames = 1234;
    m.clockMs = 56789;
    m.virtualClock = false;
    m.state = host::RunState::Suspended;
    host::EventRecord e;
    e.time = 20;
    e.code = 0x0100;
    e.word = 0xE035;
    e.answer = true;
    e.name = "EvtKey";
    e.key = "select";
    m.addEvent(e);
    m.glFrame = 1233;
    m.glCalls = {{"glClear", "glClear(GL_COLOR_BUFFER_BIT)"}, {"glFlush", "glFlush()"}};
    m.glCounts = {{"glClear", 7}};
    m.glErrors = {{3, "glBindTexture(7, 1)", "GL_INVALID_ENUM"}};
    m.glErrorCount = 1;
    host::TextureRecord t;
    t.name = 3;
    t.width = 2;
    t.height = 2;
    t.format = "GL_RGBA / GL_UNSIGNED_BYTE";
    t.uploadFrame = 1;
    t.version = 5;
    t.bound = true;
    t.rgba = std::make_shared<const std::vector<uint8_t>>(16, 0x7F);
    m.textures.push_back(t);
    host::HeldItem h;
    h.kind = host::HeldItem::Kind::Block;
    h.what = "cube.cpp:42";
    h.size = 64;
    m.held.push_back(h);
    m.heapInUse = 64;
    m.heapPeak = 128;
    m.blocks = 1;
    m.report = {"velkar: velkar_02 left 1 item behind:"};
    m.addLog("cube start");
    return m;
}

// Hands over the blob by pointer and size, so NUL bytes within it count like others.
bool Decode(const std::string& blob, host::InspectorModel* model, std::string* fault) {
    return host::DecodeInspector(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(),
                                 model, fault);
}

TEST(InspectorBlob, CarriesEverythingThePanelsShowAndKeepsVelkarsFlags) {
    host::InspectorModel sent = Sample();
    host::SentTexels texels;
    std::string blob = host::EncodeInspector(sent, &texels);
    host::InspectorModel got;
    // Set on the receiving side beforehand: a decode replaces the applet's data but must leave
    // these three flags alone.
    got.enabled = got.open = got.freezeGl = true;
    std::string fault;
    ASSERT_TRUE(Decode(blob, &got, &fault)) << fault;
    EXPECT_TRUE(got.enabled && got.open && got.freezeGl);
    EXPECT_EQ(got.serial, 42u);
    EXPECT_EQ(got.appName, "velkar_02");
    EXPECT_EQ(got.device, "keypad-small: 128x160, 16-bit");
    ASSERT_EQ(got.samples.size(), 2u);
    // The second sample is checked, which shows that the order survives as well as the count.
    EXPECT_EQ(got.samples[1].totalMs, 11.f);
    EXPECT_EQ(got.fps, 99.5f);
    EXPECT_EQ(got.frames, 1234u);
    EXPECT_EQ(got.clockMs, 56789u);
    EXPECT_FALSE(got.virtualClock);
    EXPECT_EQ(got.state, host::RunState::Suspended);
    ASSERT_EQ(got.events.size(), 1u);
    EXPECT_EQ(got.events[0].key, "select");
    EXPECT_EQ(got.events[0].word, 0xE035);
    EXPECT_TRUE(got.events[0].answer);
    ASSERT_EQ(got.glCalls.size(), 2u);
    EXPECT_EQ(got.glCalls[0].text, "glClear(GL_COLOR_BUFFER_BIT)");
    EXPECT_EQ(got.glCounts[0].second, 7u);
    EXPECT_EQ(got.glErrors[0].error, "GL_INVALID_ENUM");
    ASSERT_EQ(got.textures.size(), 1u);
    ASSERT_TRUE(got.textures[0].rgba);
    EXPECT_EQ(*got.textures[0].rgba, *sent.textures[0].rgba);
    EXPECT_TRUE(got.textures[0].bound);
    ASSERT_EQ(got.held.size(), 1u);
    EXPECT_EQ(got.held[0].what, "cube.cpp:42");
    EXPECT_EQ(got.heapPeak, 128u);
    EXPECT_EQ(got.report[0], "velkar: velkar_02 left 1 item behind:");
    ASSERT_EQ(got.log.size(), 1u);
    EXPECT_EQ(got.log[0], "cube start");
}

TEST(InspectorBlob, SendsATexturesTexelsOncePerVersion) {
    host::InspectorModel m = Sample();
    host::SentTexels texels;
    std::string first = host::EncodeInspector(m, &texels);
    std::string second = host::EncodeInspector(m, &texels);
    // The texture is 2 by 2 with 4 bytes a pixel, so 16 bytes. The rest of the second blob has the
    // same length as the first.
    EXPECT_EQ(first.size() - second.size(), 16u);  // the same texels are not sent again
    host::InspectorModel got;
    std::string fault;
    ASSERT_TRUE(Decode(first, &got, &fault)) << fault;
    // Decodes into the same model on purpose: this blob brings no texels, so they can come only
    // from what the first decode left there.
    ASSERT_TRUE(Decode(second, &got, &fault)) << fault;
    ASSERT_TRUE(got.textures[0].rgba);  // kept from the first
    EXPECT_EQ(got.textures[0].rgba->at(0), 0x7F);
    // A new version travels again.
    m.textures[0].version = 6;
    // The version decides whether texels travel, so new contents need a new number; here 5 becomes
    // 6 and the bytes turn from 0x7F to 0x11.
    m.textures[0].rgba = std::make_shared<const std::vector<uint8_t>>(16, 0x11);
    ASSERT_TRUE(Decode(host::EncodeInspector(m, &texels), &got, &fault)) << fault;
    EXPECT_EQ(got.textures[0].rgba->at(0), 0x11);
}

TEST(InspectorBlob, CutAnywhereIsRefusedWholeAndLeavesTheModelAsItWas) {
    host::SentTexels texels;
    std::string blob = host::EncodeInspector(Sample(), &texels);
    // Covers lengths from 0 to one byte short of the whole. Each cut gets a fresh model marked
    // "before", so a decode that stored fields as it went would show in appName.
    for (size_t cut = 0; cut < blob.size(); ++cut) {
        host::InspectorModel got;
        got.appName = "before";
        std::string fault;
        EXPECT_FALSE(Decode(blob.substr(0, cut), &got, &fault)) << cut;
        EXPECT_EQ(got.appName, "before");
        EXPECT_FALSE(fault.empty());
    }
    host::InspectorModel got;
    std::string fault;
    // A surplus byte is refused too: a blob has to end exactly where its last field does.
    EXPECT_FALSE(Decode(blob + "x", &got, &fault));
    EXPECT_NE(fault.find("past its end"), std::string::npos) << fault;
}

// A blob whose count at the sample count's place claims more than the model may hold.
TEST(InspectorBlob, RefusesCountsPastTheModelsLimits) {
    host::InspectorModel m = Sample();
    host::SentTexels texels;
    std::string blob = host::EncodeInspector(m, &texels);
    // magic, serial, the app's name (length + bytes), then the sample count.
    size_t at = 4 + 8 + 4 + m.appName.size();
    uint32_t huge = 1000000;
    std::memcpy(&blob[at], &huge, 4);
    host::InspectorModel got;
    std::string fault;
    EXPECT_FALSE(Decode(blob, &got, &fault));
    EXPECT_NE(fault.find("frame samples"), std::string::npos) << fault;
}

TEST(InspectorBlob, RefusesATextureOfImpossibleSize) {
    host::InspectorModel m = Sample();
    m.textures[0].rgba.reset();  // no texels: its size is still checked when texels come
    host::SentTexels texels;
    std::string blob = host::EncodeInspector(m, &texels);
    host::InspectorModel got;
    std::string fault;
    ASSERT_TRUE(Decode(blob, &got, &fault)) << fault;
    EXPECT_FALSE(got.textures[0].rgba);
    // The same texture claiming texels of a 100000-pixel side.
    m = Sample();
    m.textures[0].width = 100000;
    m.textures[0].height = 1;
    // 100000 x 1 x 4 is 400000 bytes, so the texels match the claimed size and the refusal is down
    // to the side alone.
    m.textures[0].rgba = std::make_shared<const std::vector<uint8_t>>(400000, 1);
    // Forgets what has been sent, so that the texels go into the blob although the texture's
    // version is still 5.
    texels.clear();
    blob = host::EncodeInspector(m, &texels);
    EXPECT_FALSE(Decode(blob, &got, &fault));
    EXPECT_NE(fault.find("impossible size"), std::string::npos) << fault;
}

}  // namespace
