/*
 * Checks the constant data the module carries for its loader: the configuration block, the
 * signature block and the static process table. Nothing is loaded or run; the tests read the bytes
 * and fields in place, so a changed size, offset or text shows up here first.
 */
#include <cstring>
#include <string>

#include "bytes.h"
#include "lm_alg.h"
#include "SimFixture.h"

namespace {

TEST(ModuleBlocks, ConfigurationBlockLayout) {
    const u8* b = lm_configuration.data();
    // A 68-byte header and a 4096-byte text area make up the 4164 bytes.
    EXPECT_EQ(lm_configuration.size(), 4164u);
    EXPECT_EQ(LoadBE32(b + 0), 0x2BAD4ADAu);
    EXPECT_EQ(LoadBE32(b + 4), 4096u);
    EXPECT_EQ(LoadBE32(b + 8), 270u);
    EXPECT_EQ(LoadBE32(b + 12), 0u);
    EXPECT_EQ(LoadBE32(b + 16), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 36)), "OSE load module");
    // Built up to the first zero byte, so its size of 270 also proves where the text ends.
    std::string text(reinterpret_cast<const char*>(b + 68));
    EXPECT_EQ(text.size(), 270u);
    EXPECT_EQ(text.substr(0, 25), "OSE_LM_IDENTITY=7D24A0B9\n");
    EXPECT_NE(text.find("OSE_LM_MAIN_NAME=7D24A0B9\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 24), "OSE_LM_MAIN_PRIORITY=20\n");
    for (size_t i = 68 + 270; i < lm_configuration.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(ModuleBlocks, SignatureBlockForm) {
    EXPECT_EQ(sizeof(algo_signature), 1040u);
    EXPECT_STREQ(algo_signature.title, "Brannick Corporation Algorithm");
    std::string text(algo_signature.text);
    const char* keys[] = {"OS=", "\nCompiler=", "\nBuilddate=", "\nEncryption=1\n", "\nSignature="};
    size_t at = 0;
    for (const char* k : keys) {
        // Each search starts at the previous hit, which makes the order of the keys part of the
        // check.
        size_t found = text.find(k, at);
        ASSERT_NE(found, std::string::npos) << k;
        at = found;
    }
    std::string sig = text.substr(text.find("Signature=") + 10);
    EXPECT_EQ(sig.size(), 44u);  // no line feed after the last line
    for (char c : sig) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
}

TEST(ModuleBlocks, StaticProcess) {
    ASSERT_EQ(lm_static_process_count, 1u);
    EXPECT_STREQ(lm_static_processes[0].name, "lm_alg_main");
    EXPECT_EQ(lm_static_processes[0].stack_size, 4000u);
    EXPECT_EQ(lm_static_processes[0].priority, 13u);
    EXPECT_EQ(lm_static_processes[0].pid, &lm_alg_main_);
}

}  // namespace
