// Runs vq824t-btr over the golden corpus (tests/golden) and compares what it writes with what
// was recorded: exit status, standard error and text output byte for byte; csv and json output
// by their values, so that a number may change its text as long as it reads back the same.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace {

const std::string kGoldenDir = VQ_GOLDEN_DIR;

// The name does several jobs: it picks the recorded files, names the scratch files and becomes the
// test's name, so it must be unique in cases.txt.
struct GoldenCase {
    std::string name;
    std::string input; // a file under inputs/, or empty for an empty input
    std::vector<std::string> arguments;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoldenCase.
void PrintTo(const GoldenCase& goldenCase, std::ostream* out) {
    *out << goldenCase.name;
}

// Each line holds a name, an input and then arguments, parted by white space without quoting, so
// no argument can contain a space. "first - --format csv" gives the case first with empty input
// and two arguments. An unreadable list gives no cases.
std::vector<GoldenCase> ReadCases() {
    std::vector<GoldenCase> cases;
    std::ifstream file(kGoldenDir + "/cases.txt");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        GoldenCase goldenCase;
        std::string input;
        // Blank lines and lines of a single word fail the second read and are skipped along with
        // the # lines.
        if (!(fields >> goldenCase.name >> input) || goldenCase.name.starts_with('#')) {
            continue;
        }
        goldenCase.input = input == "-" ? "" : kGoldenDir + "/inputs/" + input;
        for (std::string argument; fields >> argument;) {
            goldenCase.arguments.push_back(argument);
        }
        cases.push_back(std::move(goldenCase));
    }
    return cases;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Status stays -1 when the program could not be started, a value that neither an exit status nor
// 128 plus a signal can take.
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs the program in tests/, as generate.sh does, with its standard streams on files, as a
// script would.
Outcome RunProgram(const GoldenCase& goldenCase) {
    // The case name keeps the files of different cases apart if they run at the same time.
    const std::string scratch = ::testing::TempDir() + "golden_" + goldenCase.name;
    const std::string outPath = scratch + ".out";
    const std::string errPath = scratch + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string tests = kGoldenDir + "/..";
    // The actions run in the order added, so this change of folder comes before the opens below,
    // and a relative input path would be resolved from tests/.
    posix_spawn_file_actions_addchdir_np(&actions, tests.c_str());
    posix_spawn_file_actions_addopen(
        &actions, 0, goldenCase.input.empty() ? "/dev/null" : goldenCase.input.c_str(), O_RDONLY,
        0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The pointers borrow from goldenCase, which outlives the call; posix_spawn needs the closing
    // null to find the end.
    std::vector<char*> argv{const_cast<char*>(VQ_CLI_PROGRAM)};
    for (const std::string& argument : goldenCase.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    Outcome outcome;
    pid_t child = 0;
    if (posix_spawn(&child, VQ_CLI_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) {
        int waitStatus = 0;
        // The output files are complete only once the child has ended, so the wait must come
        // before they are read.
        waitpid(child, &waitStatus, 0);
        // A death by signal is reported as a shell does it: signal 11 gives 139.
        outcome.status =
            WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return outcome;
}

// Gives one piece more than there are separators: "a,b," yields "a", "b" and "", and an empty text
// yields one empty piece. The pieces are views into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        // Must return before the prefix is removed, since npos + 1 wraps to 0 and the loop would
        // never end.
        if (end == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(end + 1);
    }
}

// Where two texts first differ, line by line, for a readable failure.
std::string FirstDifference(std::string_view expected, std::string_view actual) {
    const auto expectedLines = Split(expected, '\n');
    const auto actualLines = Split(actual, '\n');
    // Needs no bound, as one side runs out at the latest. Equal texts give "(end)" for both. For
    // csv and json the line named may differ only in spelling, since this compares text and not
    // values.
    for (std::size_t index = 0;; ++index) {
        const bool expectedEnds = index >= expectedLines.size();
        const bool actualEnds = index >= actualLines.size();
        if (expectedEnds || actualEnds || expectedLines[index] != actualLines[index]) {
            std::ostringstream message;
            message << "line " << index + 1 << ":\n  expected: "
                    << (expectedEnds ? "(end)" : std::string(expectedLines[index]))
                    << "\n  actual:   " << (actualEnds ? "(end)" : std::string(actualLines[index]));
            return message.str();
        }
    }
}

// The whole cell must be consumed, so "12kg" and an empty cell are not numbers.
bool ReadsAsNumber(std::string_view cell, double& value) {
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return error == std::errc() && end == cell.data() + cell.size();
}

// Same rows and same cells; cells that read as numbers compare by value.
bool SameCsv(std::string_view expected, std::string_view actual) {
    const auto expectedRows = Split(expected, '\n');
    const auto actualRows = Split(actual, '\n');
    // A final newline adds an empty last row, so a missing one makes the counts differ.
    if (expectedRows.size() != actualRows.size()) {
        return false;
    }
    for (std::size_t row = 0; row < expectedRows.size(); ++row) {
        const auto expectedCells = Split(expectedRows[row], ',');
        const auto actualCells = Split(actualRows[row], ',');
        if (expectedCells.size() != actualCells.size()) {
            return false;
        }
        for (std::size_t cell = 0; cell < expectedCells.size(); ++cell) {
            double expectedValue = 0;
            double actualValue = 0;
            // Both cells must read as numbers to be compared by value: "0.50" matches "5e-1", with
            // no tolerance. Otherwise the text must be identical.
            const bool numbers = ReadsAsNumber(expectedCells[cell], expectedValue) &&
                                 ReadsAsNumber(actualCells[cell], actualValue);
            if (numbers ? expectedValue != actualValue : expectedCells[cell] != actualCells[cell]) {
                return false;
            }
        }
    }
    return true;
}

// With exceptions switched off, text that is not JSON parses to a discarded value, and either side
// being discarded means no match. The order of object keys does not count.
bool SameJson(std::string_view expected, std::string_view actual) {
    const auto expectedValue = nlohmann::json::parse(expected, nullptr, false);
    const auto actualValue = nlohmann::json::parse(actual, nullptr, false);
    return !expectedValue.is_discarded() && !actualValue.is_discarded() &&
           expectedValue == actualValue;
}

std::string FormatOf(const GoldenCase& goldenCase) {
    const auto& arguments = goldenCase.arguments;
    // The bound leaves room for the value, so a trailing --format counts as text; the first
    // --format with a value wins.
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        if (arguments[index] == "--format") {
            return arguments[index + 1];
        }
    }
    return "text";
}

class GoldenOutput : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, MatchesTheRecordedOutput) {
    const GoldenCase& goldenCase = GetParam();
    const std::string expectedPath = kGoldenDir + "/expected/" + goldenCase.name;
    const std::string expectedOut = ReadFile(expectedPath + ".out");
    const std::string expectedErr = ReadFile(expectedPath + ".err");
    // stoi stops at the newline after the number; a missing or empty status file makes it throw,
    // which fails the test.
    const int expectedStatus = std::stoi(ReadFile(expectedPath + ".status"));

    const Outcome outcome = RunProgram(goldenCase);
    EXPECT_EQ(outcome.status, expectedStatus);
    // Compared inside EXPECT_TRUE so that a failure shows the first differing line instead of both
    // whole texts.
    EXPECT_TRUE(outcome.err == expectedErr)
        << "standard error, " << FirstDifference(expectedErr, outcome.err);
    const std::string format = FormatOf(goldenCase);
    if (format == "csv") {
        EXPECT_TRUE(SameCsv(expectedOut, outcome.out))
            << "csv values, " << FirstDifference(expectedOut, outcome.out);
    } else if (format == "json") {
        EXPECT_TRUE(SameJson(expectedOut, outcome.out))
            << "json values, " << FirstDifference(expectedOut, outcome.out);
    } else {
        EXPECT_TRUE(outcome.out == expectedOut)
            << "standard output, " << FirstDifference(expectedOut, outcome.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoldenOutput, testing::ValuesIn(ReadCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest takes only letters, digits and underscores here. Names
                             // such as "a-b" and "a_b" become the same and would clash. The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
