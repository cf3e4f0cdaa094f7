// MD5 and the signed data files.
#include "core/digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

// Gives the bytes a new stream positioned at offset 0, so the stream check can be held to the same
// answer as digest_check_buffer on the same image.
long check_stream(const std::string& image) {
    std::istringstream in(image);
    return digest_check_stream(in);
}

TEST(Md5, PassesTheRfc1321TestSuite) {
    struct Case {
        const char* input;
        const char* digest;
    } const cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases) EXPECT_EQ(md5_hex(c.input), c.digest) << '"' << c.input << '"';
    // Many blocks, so a fault that only shows once the state has carried
    // across blocks shows too.
    EXPECT_EQ(md5_hex(std::string(1000000, 'a')), "7707D6AE4E027C70EEA2A935C2296F21");
}

TEST(Md5, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::string bytes;
    // Multiplying by 7 alone would repeat every 256 bytes; the i / 13 term breaks that cycle, so
    // blocks hashed in the wrong order change the digest. The 1000 bytes make 15 full blocks of 64
    // and a tail of 40.
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 13));
    const std::string whole = md5_hex(bytes);
    // Piece sizes that straddle the 64-byte block and the 56-byte padding edge.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 500u}) {
        md5_context context;
        md5_init(&context);
        // The last piece is cut to what remains: with pieces of 3, 333 calls cover 999 bytes and
        // the final one passes a single byte.
        for (size_t at = 0; at < bytes.size(); at += piece)
            md5_update(&context, bytes.data() + at, static_cast<uint32_t>(std::min(piece, bytes.size() - at)));
        uint8_t digest[16];
        md5_final(digest, &context);
        char hex[33];
        hex_encode(digest, 16, hex);
        // hex starts uninitialised and is compared as a C string, so this also relies on
        // hex_encode writing the terminator after the 32 digits.
        EXPECT_EQ(whole, hex) << "pieces of " << piece;
        // The context is cleared once the digest is out.
        md5_context zero;
        std::memset(&zero, 0, sizeof zero);
        // A bytewise comparison demands that the whole object is cleared, including any buffered
        // input, not just the hash state.
        EXPECT_EQ(std::memcmp(&context, &zero, sizeof zero), 0);
    }
}

TEST(HexEncode, WritesUpperCaseDigitsHighNibbleFirst) {
    const uint8_t bytes[] = {0x00, 0xAB, 0x10};
    // The x filler makes a digit that was not written visible. The return value counts input
    // bytes, 3, and not the 6 digits produced.
    char out[7] = "xxxxxx";
    EXPECT_EQ(hex_encode(bytes, 3, out), 3);
    EXPECT_STREQ(out, "00AB10");
}

// The body mixes \r\n and \n line ends on purpose: the digest is over raw bytes, so a reader that
// translated line ends would fail the check.
const std::string body = "[SYSTEMS]\r\nLASER    12  0.5\r\nSHIELD   40  1.0\n";

TEST(DigestCheck, AFreshlySignedImagePassesWithTheBodyAtOffset33) {
    // A signed image is 32 hex digits, one line feed, then the body from offset 33. The digest
    // covers the program string followed by the body, so a plain MD5 of the body does not match.
    std::string image = digest_signed_image(body);
    ASSERT_EQ(image.size(), body.size() + 33);
    EXPECT_EQ(image[32], '\n');
    EXPECT_EQ(image.substr(33), body);
    EXPECT_EQ(image.substr(0, 32), md5_hex(std::string(digest_program_string) + body));

    // A passing check returns the offset where the body starts; a failing one returns -1.
    EXPECT_EQ(digest_check_buffer(image.data(), image.size()), 33);
    std::istringstream in(image);
    EXPECT_EQ(digest_check_stream(in), 33);
    EXPECT_TRUE(in.good());  // left at the end of its data, ready to seek back
    EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(image.size()));
    EXPECT_STREQ(digest_text, image.substr(0, 32).c_str());
}

TEST(DigestCheck, EveryChangedBodyByteFails) {
    const std::string image = digest_signed_image(body);
    for (size_t at = 33; at < image.size(); ++at) {
        std::string changed = image;
        // Flipping one bit guarantees a different byte. Bit 0x20 also swaps the case of letters,
        // so 'L' becomes 'l', which a hash that ignored case would let through.
        changed[at] ^= 0x20;
        EXPECT_EQ(digest_check_buffer(changed.data(), changed.size()), -1) << "byte " << at;
        EXPECT_EQ(check_stream(changed), -1) << "byte " << at;
    }
}

// A table of several megabytes is mapped from its file and its pages are
// touched beside the hash: the whole image still counts, to its last byte.
TEST(DigestCheck, ALargeImageMappedFromItsFileIsCheckedToItsLastByte) {
    std::string large;
    // The multiplication wraps at 32 bits, giving scattered row numbers: 0, 2654435761, then
    // 1013904226. The multiplier is odd, so no row repeats within the loop.
    for (uint32_t i = 0; large.size() < (6u << 20); ++i) large += "ROW " + std::to_string(i * 2654435761u) + "\n";
    std::string image = digest_signed_image(large);
    qvtest::TempDir dir;
    platform::file_buffer buffer;
    // 0: the image as signed; otherwise the byte changed there.
    for (size_t at : {size_t{0}, image.size() - 1, image.size() / 2}) {
        std::string bytes = image;
        if (at) bytes[at] ^= 0x01;
        // The cap equals the file size exactly, so this also pins that a file as long as its cap
        // is accepted.
        ASSERT_TRUE(platform::read_whole_file(dir.write("table.txt", bytes).string(), image.size(), buffer));
        // Without this the test could pass through the ordinary read path and say nothing about
        // mapped files.
        ASSERT_TRUE(buffer.mapped());
        EXPECT_EQ(digest_check_buffer(buffer.data(), buffer.size()), at ? -1 : 33) << "byte " << at;
    }
}

// Checked as the pieces land, a file gets the answer the check of its whole
// image gets (and the same digest text), whether it is read into the buffer
// (under the map threshold) or mapped and read again in pieces; a file that
// cannot be read is not checked at all.
TEST(DigestCheck, ReadAndCheckedAsItLandsAgreesWithTheCheckOfTheWholeImage) {
    qvtest::TempDir dir;
    for (size_t size : {size_t{600} << 10, size_t{3} << 20}) {
        std::string text;
        for (uint32_t i = 0; text.size() < size; ++i) text += "ROW " + std::to_string(i * 2654435761u) + "\n";
        const std::string image = digest_signed_image(text);
        std::string last = image, middle = image, digits = image;
        last.back() ^= 0x01;
        middle[image.size() / 2] ^= 0x01;
        // The replacement is still a hex digit, so the first line stays well formed and the digest
        // alone is wrong.
        digits[0] = digits[0] == '0' ? '1' : '0';
        const std::string crlf = image.substr(0, 32) + "\r\n" + text;
        const std::string long_line = std::string(256, '0') + "\n" + text;
        const std::string longest_line = std::string(255, '0') + "\n" + text;
        const std::string no_line_feed(size, 'A');
        const std::string* const cases[] = {&image, &last, &middle, &digits, &crlf, &long_line, &longest_line, &no_line_feed};
        for (const std::string* bytes : cases) {
            const std::string path = dir.write("table.txt", *bytes).string();
            // The marker is set before both checks. If a check leaves digest_text alone, the
            // marker must survive in both, and text left by the first check cannot pass for the
            // work of the second.
            std::strcpy(digest_text, "BEFORE");
            const long whole = digest_check_buffer(bytes->data(), bytes->size());
            const std::string whole_text = digest_text;
            std::strcpy(digest_text, "BEFORE");
            platform::file_buffer buffer;
            // Starts as failed, so the none expected below must have been written by the call.
            platform::read_error why = platform::read_error::failed;
            EXPECT_EQ(digest_read_and_check(path, bytes->size(), buffer, &why), whole) << size << " " << bytes->substr(0, 40);
            EXPECT_EQ(digest_text, whole_text) << size;
            EXPECT_EQ(why, platform::read_error::none);
            // A failed digest does not empty the buffer: the bytes are delivered whole whatever
            // the check says.
            EXPECT_TRUE(buffer.view() == *bytes) << size;
        }
    }
    // Files refused before any check. The second has a body of 5000 bytes, so its image is 5033
    // bytes, 33 over its cap.
    struct refused {
        std::string path;
        uint64_t cap;
        platform::read_error why;
    } const cases[] = {
        {dir.str() + "/none.txt", 1 << 20, platform::read_error::missing},
        {dir.write("big.txt", digest_signed_image(std::string(5000, 'x'))).string(), 5000, platform::read_error::too_large},
    };
    for (const refused& c : cases) {
        std::strcpy(digest_text, "BEFORE");
        platform::file_buffer buffer;
        platform::read_error why = platform::read_error::none;
        EXPECT_EQ(digest_read_and_check(c.path, c.cap, buffer, &why), -1) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        // A refused file must leave the text of the previous check standing and hand back an empty
        // buffer.
        EXPECT_STREQ(digest_text, "BEFORE") << c.path;
        EXPECT_EQ(buffer.size(), 0u) << c.path;
    }
}

TEST(DigestCheck, ChangedFramingFails) {
    const std::string image = digest_signed_image(body);
    std::string crlf = image.substr(0, 32) + "\r\n" + body;
    std::string no_newline = image.substr(0, 32);
    // The header is intact in the next two cases; the body is one byte longer or shorter than what
    // was signed, and each byte counts, even a closing line feed.
    std::string extra_lf = image + "\n";
    std::string lost_lf = image.substr(0, image.size() - 1);
    std::string long_line = std::string(256, '0') + "\n" + body;
    std::string trailing = image.substr(0, 32) + " \n" + body;
    for (const std::string* bad : {&crlf, &no_newline, &extra_lf, &lost_lf, &long_line, &trailing}) {
        EXPECT_EQ(digest_check_buffer(bad->data(), bad->size()), -1);
        EXPECT_EQ(check_stream(*bad), -1);
    }
    EXPECT_EQ(digest_check_buffer("", 0), -1);
    EXPECT_EQ(check_stream(""), -1);
}

TEST(DigestCheck, LowerCaseDigitsPass) {
    std::string image = digest_signed_image(body);
    // md5_hex writes upper case, so the comparison has to ignore the case of the digits.
    // Characters 0 to 9 pass through unchanged.
    for (size_t i = 0; i < 32; ++i) image[i] = platform::lower_ascii(image[i]);
    EXPECT_EQ(digest_check_buffer(image.data(), image.size()), 33);
    EXPECT_EQ(check_stream(image), 33);
}

TEST(DigestCheck, AnEmptyBodyHashesTheProgramStringAlone) {
    std::string image = md5_hex(digest_program_string) + "\n";
    // The returned offset 33 equals the image size here, so callers must accept a body that starts
    // at the end of the data.
    EXPECT_EQ(digest_check_buffer(image.data(), image.size()), 33);
    EXPECT_EQ(check_stream(image), 33);
    EXPECT_EQ(digest_signed_image(""), image);
}

TEST(DigestSignFile, SignsTheFileInPlace) {
    qvtest::TempDir dir;
    auto path = dir.write("Data/Items.ini", body);
    // Game paths: '\' separators, any case.
    ASSERT_TRUE(digest_sign_file(dir.str() + "\\DATA\\items.INI"));
    // Reading back through the original path shows that the existing file was rewritten, not a
    // second one created under the other spelling.
    std::string image = qvtest::read_file(path);
    EXPECT_EQ(image, digest_signed_image(body));
    EXPECT_EQ(digest_check_buffer(image.data(), image.size()), 33);
}

TEST(DigestSignFile, ReportsAFileThatCannotBeRead) {
    qvtest::TempDir dir;
    EXPECT_FALSE(digest_sign_file(dir.str() + "/missing.ini"));
    EXPECT_FALSE(digest_sign_file(dir.str()));  // a folder is no file
}

TEST(LineReader, GivesLinesWithoutLineEnds) {
    // The last line has no line feed and must still be delivered, before the null that marks the
    // end.
    std::istringstream in("[description]\r\nfirst line\nsecond\r\nlast");
    line_reader reader(in);
    std::vector<std::string> lines;
    while (const char* line = reader.next_line()) lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"[description]", "first line", "second", "last"}));
    EXPECT_EQ(reader.next_line(), nullptr);
}

TEST(LineReader, CutsALongLineAndThenStops) {
    std::istringstream in(std::string(3000, 'x') + "\nnext\n");
    line_reader reader(in);
    const char* line = reader.next_line();
    ASSERT_NE(line, nullptr);
    // The first 2047 characters are returned. The other 953 do not come back as a line of their
    // own, and "next" is never reached: after a cut the reader stays at its end.
    EXPECT_EQ(std::string(line), std::string(2047, 'x'));
    EXPECT_EQ(reader.next_line(), nullptr);
    EXPECT_EQ(reader.next_line(), nullptr);
}

TEST(LineReader, FindsLinesByPrefix) {
    std::istringstream in("name=a\n[description]\nText one\n[mission]\nid=4\n");
    line_reader reader(in);
    // The search reads forward and drops lines that do not match, here "name=a", then returns the
    // whole matching line. The next search goes on from there, so prefixes must be asked for in
    // file order.
    const char* found = reader.find_prefix("[desc");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "[description]");
    EXPECT_STREQ(reader.find_prefix("id="), "id=4");
    EXPECT_EQ(reader.find_prefix("[nothing"), nullptr);
    EXPECT_EQ(reader.next_line(), nullptr);  // every remaining line was read
}

}  // namespace
