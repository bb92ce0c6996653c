// The job file: TOML as any TOML tool reads it, mapped onto the job settings.
#include <gtest/gtest.h>

#include <functional>

#include "JobFile.h"

namespace {

using nandjob::Job;
using nandjob::Operation;
using sim::FpgaKind;
using sim::JobConfig;

const std::string kHead = "image = \"i.bin\"\noperations = []\n";

// One accepted text and the function that inspects its Job. The function returns void, so an
// ASSERT that fails inside it leaves only that function, and the loop in the test goes on with the
// next row.
struct Accepted {
    const char* name;
    std::string text;
    std::function<void(const Job&)> check;
};

TEST(JobFile, AcceptedInputs) {
    const std::vector<Accepted> cases = {
        {"the documented example",
         "image = \"image.bin\"          # host image\n"
         "operations = [\"power_up\", \"id_check\", \"blank_check\", \"erase\", \"program\", \"verify\", \"read\", "
         "\"power_down\"]\n"
         "[features]\n"
         "\"Bad block handling type\" = 1\n"
         "[parameters]\n"
         "user_data_image_size = 4096\n"
         "byte_swapped = false\n"
         "on_failure = \"drop\"\n"
         "fpga = \"streaming\"\n"
         "stream = false\n"
         "[sockets.1]\n"
         "enabled = true\n"
         "bad_blocks = [5, 77]\n"
         "program_fail = [[10, 3]]\n"
         "erase_fail = [12]\n"
         "bit_flips = [[10, 3, 100, 2]]\n"
         "stuck_busy = [[11, 0]]\n"
         "absent = false\n"
         "id = [0xEC, 0xBC]\n"
         "contents = \"old/socket1.bin\"\n"
         "[sockets.3]\n"
         "contents = \"/dumps/s3.bin\"\n",
         [](const Job& j) {
             // A relative path gets the folder passed to ParseJob in front: "image.bin" with
             // "jobs" becomes "jobs/image.bin".
             EXPECT_EQ(j.imagePath, "jobs/image.bin");
             // Sockets are numbered from 1 in the file and from 0 in the arrays, so [sockets.1]
             // lands at index 0 and [sockets.3] at index 2.
             EXPECT_EQ(j.contentsPaths[0], "jobs/old/socket1.bin");
             // The text has no table for socket 2, so its path stays empty.
             EXPECT_EQ(j.contentsPaths[1], "");
             // An absolute path is kept as written, without the folder.
             EXPECT_EQ(j.contentsPaths[2], "/dumps/s3.bin");
             // Comparing the whole vector checks the order and the number of operations as well as
             // their names.
             EXPECT_EQ(j.operations,
                       (std::vector<Operation>{Operation::PowerUp, Operation::IdCheck, Operation::BlankCheck,
                                               Operation::Erase, Operation::Program, Operation::Verify,
                                               Operation::Read, Operation::PowerDown}));
             const JobConfig& c = j.config;
             // This has to be an ASSERT: at() on a missing key would throw std::out_of_range,
             // which the catch for JobFileError in the test does not take.
             ASSERT_EQ(c.features.count("Bad block handling type"), 1u);
             EXPECT_FALSE(c.features.at("Bad block handling type").isText);
             EXPECT_EQ(c.features.at("Bad block handling type").number, 1u);
             EXPECT_TRUE(c.userDataImageSizeSet);
             EXPECT_EQ(c.userDataImageSize, 4096u);
             EXPECT_FALSE(c.byteSwapped);
             EXPECT_EQ(c.onFailure, JobConfig::OnFailure::Drop);
             EXPECT_EQ(c.fpga, FpgaKind::Streaming);
             EXPECT_FALSE(c.stream);
             const sim::SocketDeviceConfig& d = c.devices[0];
             EXPECT_EQ(d.badBlocks, (std::vector<u32>{5, 77}));
             EXPECT_EQ(d.programFail, (std::vector<std::pair<u32, u32>>{{10, 3}}));
             EXPECT_EQ(d.eraseFail, (std::vector<u32>{12}));
             // The third and fourth numbers of a flip are the byte and the bit, the order that the
             // range messages in the rejected table use.
             EXPECT_EQ(d.bitFlips, (std::vector<std::array<u32, 4>>{{10, 3, 100, 2}}));
             EXPECT_EQ(d.stuckBusy, (std::vector<std::pair<u32, u32>>{{11, 0}}));
             EXPECT_FALSE(d.absent);
             EXPECT_TRUE(d.idSet);
             EXPECT_EQ(d.mfrId, 0xEC);
             EXPECT_EQ(d.devId, 0xBC);
             // Settings of one socket must not leak into another. Socket 3 has a table too, but it
             // holds only a path, so its device settings stay at their defaults.
             for (int s = 1; s < 4; ++s) EXPECT_TRUE(c.devices[s].badBlocks.empty() && !c.devices[s].idSet);
         }},
        {"plain TOML syntax",
         "\xEF\xBB\xBF# leading comment\r\n"
         "image = 'lit\\eral.bin'\r\n"
         "operations = [  # one per line\r\n"
         "  \"erase\",\r\n"
         "\r\n"
         "  \"program\",   # trailing comma next\r\n"
         "]\r\n"
         "[ features ]\r\n"
         "\"Text feature\" = \"q\\\"b\\\\s\\tA\\u00e9\\U0001F600\"\r\n"
         "'Literal key' = 0xFFFF_FFFF\r\n"
         "bare-key_1 = +1_000\r\n"
         "empty = \"\"\r\n"
         "[sockets.\"3\"]\r\n"
         "bad_blocks = [\r\n"
         "  4095, 0x0,\r\n"
         "]\r\n"
         "bit_flips = [ [ 1 , 2 , 2111 , 7 ] , [0,63,0,0] ]",
         [](const Job& j) {
             // Single quotes make a TOML literal string, in which a backslash is an ordinary
             // character. The C++ source doubles it, so the path holds one.
             EXPECT_EQ(j.imagePath, "jobs/lit\\eral.bin");
             // The array spans several CRLF lines, with comments, a blank line and a trailing
             // comma, and still gives just two entries.
             EXPECT_EQ(j.operations, (std::vector<Operation>{Operation::Erase, Operation::Program}));
             const auto& f = j.config.features;
             ASSERT_EQ(f.size(), 4u);
             EXPECT_TRUE(f.at("Text feature").isText);
             EXPECT_EQ(f.at("Text feature").text, "q\"b\\s\tA\xC3\xA9\xF0\x9F\x98\x80");
             // This is the largest number a feature takes, written with a digit separator. The
             // rejected table holds the next one up, 0x1_0000_0000.
             EXPECT_EQ(f.at("Literal key").number, 0xFFFFFFFFu);
             EXPECT_EQ(f.at("bare-key_1").number, 1000u);
             // An empty text is still a text. The flag has to say so, because the text field alone
             // could not tell it from a number.
             EXPECT_TRUE(f.at("empty").isText);
             EXPECT_EQ(f.at("empty").text, "");
             // The quoted key "3" names the same socket as a bare 3 would. The two blocks are the
             // ends of the allowed range, 0 to 4095.
             EXPECT_EQ(j.config.devices[2].badBlocks, (std::vector<u32>{4095, 0}));
             // The rows sit on the limits: byte 2111 and bit 7 are the highest accepted, and zeros
             // are the lowest. The text also ends without a newline, which must not matter.
             EXPECT_EQ(j.config.devices[2].bitFlips, (std::vector<std::array<u32, 4>>{{1, 2, 2111, 7}, {0, 63, 0, 0}}));
         }},
        {"inline tables, dotted keys, multi-line texts, octal and binary",
         "image = \"i.bin\"\n"
         "operations = [\"erase\"]\n"
         "parameters.fpga = \"standard\"\n"
         "features = { \"Bad block handling type\" = 0o17, Text = \"\"\"\nline one\nline two\"\"\" }\n"
         "[sockets]\n"
         "1 = { bad_blocks = [0b101, 77], id = [0xEC, 0xBC] }\n"
         "2.program_fail = [[10, 3]]\n"
         "3.enabled = false  # 1979-05-27T07:32:00Z\n",
         [](const Job& j) {
             const JobConfig& c = j.config;
             EXPECT_EQ(c.fpga, FpgaKind::Standard);
             // Octal 0o17 is 1 * 8 + 7 = 15.
             EXPECT_EQ(c.features.at("Bad block handling type").number, 15u);
             // TOML drops a newline that directly follows the opening triple quotes, so the text
             // begins with "line one" and keeps only the inner line break.
             EXPECT_EQ(c.features.at("Text").text, "line one\nline two");
             // The dotted key 3.enabled under [sockets] means the same as enabled in [sockets.3],
             // which is index 2 here.
             EXPECT_FALSE(c.socketEnabled[2]);
             // Binary 0b101 is 5. The inline table must fill the same fields as a [sockets.1]
             // header.
             EXPECT_EQ(c.devices[0].badBlocks, (std::vector<u32>{5, 77}));
             EXPECT_EQ(c.devices[0].mfrId, 0xEC);
             EXPECT_EQ(c.devices[1].programFail, (std::vector<std::pair<u32, u32>>{{10, 3}}));
         }},
        {"defaults",
         kHead,
         [](const Job& j) {
             const JobConfig& c = j.config;
             // An empty array is a valid list of operations. Leaving the key out is an error, as
             // the rejected table shows.
             EXPECT_TRUE(j.operations.empty());
             EXPECT_FALSE(c.userDataImageSizeSet);
             EXPECT_EQ(c.onFailure, JobConfig::OnFailure::Drop);
             EXPECT_EQ(c.fpga, FpgaKind::Streaming);
             // Comparing with a fresh JobConfig instead of a literal number keeps this row valid
             // when the default changes.
             EXPECT_EQ(c.jobStep, JobConfig().jobStep);
             EXPECT_EQ(c.jobType, JobConfig().jobType);
             // The value -1 stands for a key that was not given. The file accepts only 1 and above
             // for it, so no job can produce -1 itself.
             EXPECT_EQ(c.sysEvtAtCall, -1);
             for (int s = 0; s < 4; ++s) EXPECT_TRUE(c.socketEnabled[s]);
         }},
        {"the other choices",
         "image = \"/abs/i.bin\"\noperations = []\n"
         "[parameters]\n"
         "on_failure = \"refuse\"\nfpga = \"state-machine\"\nstream = true\nbyte_swapped = true\n"
         "job_step = 4\njob_type = 2\nsys_evt_at_call = 3\nuser_data_image_size = 0\n"
         "[sockets]\n"
         "[sockets.4]\nenabled = false\nabsent = true\nid = [0, 0xFFFF]\n",
         [](const Job& j) {
             const JobConfig& c = j.config;
             EXPECT_EQ(j.imagePath, "/abs/i.bin");
             EXPECT_EQ(c.onFailure, JobConfig::OnFailure::Refuse);
             EXPECT_EQ(c.fpga, FpgaKind::StateMachine);
             EXPECT_TRUE(c.stream);
             EXPECT_TRUE(c.byteSwapped);
             EXPECT_EQ(c.jobStep, 4u);
             EXPECT_EQ(c.jobType, 2u);
             EXPECT_EQ(c.sysEvtAtCall, 3);
             // An explicit 0 still counts as given. The flag keeps it apart from a missing key,
             // which the number alone could not do.
             EXPECT_TRUE(c.userDataImageSizeSet);
             EXPECT_EQ(c.userDataImageSize, 0u);
             // A bare [sockets] header and a table for socket 4 leave the other three sockets
             // enabled.
             EXPECT_TRUE(c.socketEnabled[0] && c.socketEnabled[1] && c.socketEnabled[2]);
             EXPECT_FALSE(c.socketEnabled[3]);
             EXPECT_TRUE(c.devices[3].absent);
             EXPECT_EQ(c.devices[3].mfrId, 0);
             // The two id numbers, 0 and 0xFFFF, are the ends of the accepted range, 0 to 65535.
             EXPECT_EQ(c.devices[3].devId, 0xFFFF);
         }},
        {"fpga standard", kHead + "[parameters]\nfpga = \"standard\"\n",
         [](const Job& j) { EXPECT_EQ(j.config.fpga, FpgaKind::Standard); }},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        // Catching inside the loop turns an unexpected rejection into a failure of this row alone,
        // and the remaining rows still run.
        try {
            // The second argument is the name that messages begin with, and the third is the
            // folder put before relative paths.
            c.check(nandjob::ParseJob(c.text, "job.toml", "jobs"));
        } catch (const nandjob::JobFileError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// One rejected text and its complete message. A message about a place in the text reads
// name:line:column, so kHead followed by "colour = 1" fails at 3:1. A missing key has no place,
// and its message names only the file.
struct Rejected {
    std::string text;
    std::string message;
};

TEST(JobFile, RejectedInputs) {
    // Two rows need this list, the unknown operation and the missing operations key. A new
    // operation therefore has to be added here in the order the messages print it.
    const std::string ops = "power_up, id_check, blank_check, erase, program, verify, read, power_down";
    const std::vector<Rejected> cases = {
        // Malformed TOML: the file, line and column with toml++'s description.
        {"\n\na = \"open", "job.toml:3:10: Error while parsing string: encountered end-of-file"},
        {"a = \"\\q\"", "job.toml:1:7: Error while parsing string: unknown escape sequence '\\q'"},
        {"a = 01", "job.toml:1:7: Error while parsing decimal integer: leading zeroes are prohibited"},
        {"a = 9223372036854775808",
         "job.toml:1:24: Error while parsing decimal integer: '9223372036854775808' is not representable in 64 bits"},
        {"a = 1 b = 2", "job.toml:1:7: Error while parsing key-value pair: expected a comment or whitespace, saw 'b'"},
        {"a = [1 2]", "job.toml:1:8: Error while parsing array: expected comma or closing ']', saw '2'"},
        {"image = \"a\"\nimage = \"b\"",
         "job.toml:2:9: Error while parsing key-value pair: cannot redefine existing string 'image'"},
        {"[features]\n[features]", "job.toml:2:1: Error while parsing table header: cannot redefine existing table 'features'"},
        // Keys, tables and values the job file does not have.
        {kHead + "colour = 1", "job.toml:3:1: unknown key \"colour\" in the top level"},
        {kHead + "speed = 1.5", "job.toml:3:1: unknown key \"speed\" in the top level"},
        {kHead + "[[sockets]]", "job.toml:3:3: unknown key \"sockets\" in the top level"},
        {kHead + "[feature]",
         "job.toml:3:2: unknown table [feature] (known: [features], [parameters], [sockets.1] to [sockets.4])"},
        {kHead + "[parameters.x]",
         "job.toml:3:13: unknown table [parameters.x] (known: [features], [parameters], [sockets.1] to [sockets.4])"},
        {kHead + "[sockets.1.a]",
         "job.toml:3:12: unknown table [sockets.1.a] (known: [features], [parameters], [sockets.1] to [sockets.4])"},
        {kHead + "[features]\na.b = 1",
         "job.toml:4:1: unknown table [features.a] (known: [features], [parameters], [sockets.1] to [sockets.4])"},
        {kHead + "[sockets]\nx = 1", "job.toml:4:1: unknown key \"x\" in [sockets]"},
        {kHead + "[sockets.0]", "job.toml:3:10: socket number \"0\" in [sockets.0] is outside 1 to 4"},
        {kHead + "[sockets.5]", "job.toml:3:10: socket number \"5\" in [sockets.5] is outside 1 to 4"},
        {kHead + "[sockets.01]", "job.toml:3:10: socket number \"01\" in [sockets.01] is outside 1 to 4"},
        {"image = \"i\"\noperations = [\"erase\",\n \"prgram\"]",
         "job.toml:3:2: unknown operation \"prgram\" (known: " + ops + ")"},
        {"image = \"i\"\noperations = \"erase\"", "job.toml:2:14: \"operations\" must be an array of operation names"},
        {"image = \"i\"\noperations = [1]", "job.toml:2:15: \"operations\" must be an array of operation names"},
        {"image = 5\noperations = []", "job.toml:1:9: \"image\" must be a text: the image file's path"},
        {kHead + "[sockets.2]\ncontents = 1",
         "job.toml:4:12: \"contents\" must be a text: the path of a dump the device starts from"},
        {"operations = []", "job.toml: missing key \"image\" (the image file's path)"},
        {"image = \"i\"", "job.toml: missing key \"operations\" (" + ops + ")"},
        // The first problem in the file is the one named, whatever the keys' order.
        {"operations = 1\nimage = 2", "job.toml:1:14: \"operations\" must be an array of operation names"},
        {kHead + "[features]\n\"Bad block handling type\" = -1",
         "job.toml:4:29: feature \"Bad block handling type\" must be a number from 0 to 4294967295 or a text"},
        {kHead + "[features]\nx = 0x1_0000_0000",
         "job.toml:4:5: feature \"x\" must be a number from 0 to 4294967295 or a text"},
        {kHead + "[features]\nx = true", "job.toml:4:5: feature \"x\" must be a number from 0 to 4294967295 or a text"},
        {kHead + "[features]\nx = 1.5", "job.toml:4:5: feature \"x\" must be a number from 0 to 4294967295 or a text"},
        {kHead + "[features]\nx = 1979-05-27",
         "job.toml:4:5: feature \"x\" must be a number from 0 to 4294967295 or a text"},
        {kHead + "[parameters]\nbyte_swapped = 1", "job.toml:4:16: \"byte_swapped\" must be true or false"},
        {kHead + "[parameters]\non_failure = \"ignore\"",
         "job.toml:4:14: \"on_failure\" must be \"drop\" or \"refuse\""},
        {kHead + "[parameters]\nfpga = 2",
         "job.toml:4:8: \"fpga\" must be \"standard\", \"state-machine\" or \"streaming\""},
        {kHead + "[parameters]\njob_step = -1", "job.toml:4:12: \"job_step\" must be an integer from 0 to 4294967295"},
        {kHead + "[parameters]\njob_step = 4.0",
         "job.toml:4:12: \"job_step\" must be an integer from 0 to 4294967295"},
        {kHead + "[parameters]\njob_type = 4294967296",
         "job.toml:4:12: \"job_type\" must be an integer from 0 to 4294967295"},
        {kHead + "[parameters]\nsys_evt_at_call = 0",
         "job.toml:4:19: \"sys_evt_at_call\" must be an integer from 1 to 2147483647"},
        {kHead + "[parameters]\nuser_data_image_size = \"4096\"",
         "job.toml:4:24: \"user_data_image_size\" must be an integer from 0 to 9223372036854775807"},
        {kHead + "[parameters]\nstreaming = true", "job.toml:4:1: unknown key \"streaming\" in [parameters]"},
        {kHead + "[sockets.2]\nenabled = \"yes\"", "job.toml:4:11: \"enabled\" must be true or false"},
        {kHead + "[sockets.2]\nbad_block = [1]", "job.toml:4:1: unknown key \"bad_block\" in [sockets.2]"},
        {kHead + "[sockets.2]\nbad_blocks = 5", "job.toml:4:14: \"bad_blocks\" must be an array of block numbers"},
        {kHead + "[sockets.2]\nerase_fail = [[1]]",
         "job.toml:4:15: \"erase_fail\" must be an array of block numbers"},
        {kHead + "[sockets.2]\nbad_blocks = [5,\n 4096]",
         "job.toml:5:2: block 4096 in \"bad_blocks\" is outside 0 to 4095"},
        {kHead + "[sockets.2]\nbad_blocks = [-1]", "job.toml:4:15: block -1 in \"bad_blocks\" is outside 0 to 4095"},
        {kHead + "[sockets.2]\nbad_blocks = [1.0]", "job.toml:4:15: block 1.0 in \"bad_blocks\" is outside 0 to 4095"},
        {kHead + "[sockets.2]\nprogram_fail = [[10]]",
         "job.toml:4:17: \"program_fail\" must be an array of [block, page]"},
        {kHead + "[sockets.2]\nprogram_fail = [10, 3]",
         "job.toml:4:17: \"program_fail\" must be an array of [block, page]"},
        {kHead + "[sockets.2]\nstuck_busy = [[1, 64]]", "job.toml:4:19: page 64 in \"stuck_busy\" is outside 0 to 63"},
        {kHead + "[sockets.2]\nbit_flips = [[1, 2, 2112, 0]]",
         "job.toml:4:21: byte 2112 in \"bit_flips\" is outside 0 to 2111"},
        {kHead + "[sockets.2]\nbit_flips = [[1, 2, 3, 8]]", "job.toml:4:24: bit 8 in \"bit_flips\" is outside 0 to 7"},
        {kHead + "[sockets.2]\nbit_flips = [[1, 2, \"3\", 0]]",
         "job.toml:4:21: byte '3' in \"bit_flips\" is outside 0 to 2111"},
        {kHead + "[sockets.2]\nid = [0xEC]", "job.toml:4:6: \"id\" must be [mfr, dev]"},
        {kHead + "[sockets.2]\nid = [0xEC, 0x10000]", "job.toml:4:13: dev 0x10000 in \"id\" is outside 0 to 65535"},
    };
    for (const Rejected& c : cases) {
        // The rows have no name of their own, so the text itself identifies a failing one.
        SCOPED_TRACE(c.text);
        try {
            nandjob::ParseJob(c.text, "job.toml", "");
            // Reached only if ParseJob returns normally, which means that a text meant to be
            // refused was taken.
            ADD_FAILURE() << "accepted";
        } catch (const nandjob::JobFileError& e) {
            // The message is a std::string, so the characters are compared and not the pointers.
            // Any change of wording, line or column fails the row.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
