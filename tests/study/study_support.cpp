/*
 * Builds run files line by line at fixed columns, runs the study and the interactive program on
 * them, and compares what they leave behind. The interactive program serves as the reference: its
 * exit status, printed text and summary file for each record become an interactive_outcome, from
 * which expected_study derives the CSV rows. Output folders are read into maps from relative path
 * to text, and the comparisons then work on those maps instead of the disk. Checks return a gtest
 * AssertionResult that describes the first or every difference, while misuse of the line and CSV
 * builders throws std::logic_error.
 */
#include "study_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "study/folder/folder_lock.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

namespace fs = std::filesystem;

// Columns 7-28 and 38-126. Each holds blanks at columns 13-16 and 41-48,
// which end on a tab stop, so that with_tabs can put a tab in for them.
const std::string kFillerAfterRecord = "  " + std::string(8, ' ') + "q9 +E.7 x  z";
// The comma replaces the point, so this variant has the same 22 characters and the fields after it
// keep their columns.
const std::string kFillerWithComma = "  " + std::string(8, ' ') + "q9 +E,7 x  z";
const std::string kFillerAfterYear = [] {
    const std::string seed = "x=0.5;7E2 ab 9 ";
    // The start is 3 + 8 = 11 characters, so the seed repeats from its first character at column
    // 49, and the loop stops at 89 characters, the width of columns 38-126.
    std::string text = "|z " + std::string(8, ' ');
    while (text.size() < 89)
        text.push_back(seed[(text.size() - 11) % seed.size()]);
    return text;
}();

// Blank lines are kept and a final line end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
// Text without a final line end still yields its last line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Strips blanks only, not tabs or line ends; text that is all blanks becomes empty.
std::string trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Lists one level only, subfolders included. The set is complete before it is returned, so callers
// may delete the entries while they walk through it.
std::set<std::string> entry_names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// Mixes the four numbers into a hash, so the same arguments give the same value on every run and
// no random state is involved. The arithmetic is unsigned 64-bit, where overflow wraps by
// definition.
long study_value(int record, int group, int mod, int statistic) {
    std::uint64_t x = static_cast<std::uint64_t>(record) * 1000003u +
                      static_cast<std::uint64_t>(group) * 7919u +
                      static_cast<std::uint64_t>(mod) * 104729u +
                      static_cast<std::uint64_t>(statistic) * 15485863u;
    x ^= x >> 31;
    x *= 0x9e3779b97f4a7c15u;
    x ^= x >> 29;
    // The remainder lies in 0 to 2997, so the result runs from -999 to 1998, which is -0.999 to
    // 1.998 in thousandths.
    return static_cast<long>(x % 2998u) - 999;
}

std::string plain_field(int record, int group, int mod, int statistic) {
    return decimal(study_value(record, group, mod, statistic));
}

std::string statistic_columns(const std::array<std::string, 6>& texts) {
    std::string columns;
    for (std::size_t s = 0; s < texts.size(); ++s) {
        // A text wider than its field would push the following fields out of their columns, so it
        // is refused here instead of yielding a misaligned line.
        if (texts[s].size() > kRunFileWidths[s]) {
            throw std::logic_error("'" + texts[s] + "' does not fit its run-file field");
        }
        columns += right(texts[s], kRunFileWidths[s]);
    }
    return columns;
}

std::string study_line(const std::string& record6, int mod, int year, const std::string& statistics,
                       bool comma_in_filler) {
    // Every later column is counted from these six characters: 6 + 22 + 3 + 6 + 89 = 126, which
    // puts the statistics at column 127.
    if (record6.size() != 6) throw std::logic_error("columns 1-6 must be 6 characters");
    return record6 + (comma_in_filler ? kFillerWithComma : kFillerAfterRecord) +
           integer_field(mod, 3) + integer_field(year, 6) + kFillerAfterYear + statistics +
           " tail\n";
}

// Model 1 starts in 1675 and model 2 in 1700.
int study_year(int mod) {
    return 1650 + 25 * mod;
}

std::string study_block(int record, const std::vector<int>& mods, int first_group, int end_group,
                        const field_writer& write) {
    std::string text;
    // The group range is half open, so adjacent calls such as 0 to 1200 and 1200 to 2400 neither
    // repeat nor skip a group. Within a group the lines follow the order of `mods`.
    for (int g = first_group; g < end_group; ++g) {
        for (int mod : mods) {
            std::array<std::string, 6> fields;
            for (int s = 0; s < 6; ++s)
                fields[static_cast<std::size_t>(s)] = write(record, g, mod, s);
            text += study_line(integer_field(record, 6), mod, study_year(mod),
                               statistic_columns(fields));
        }
    }
    return text;
}

void write_study_inputs(const std::string& folder, const study_inputs& inputs,
                        const std::string& list_name) {
    std::string list;
    for (const auto& line : inputs.list)
        list += line + "\n";
    write_file(folder + "/" + list_name, list);
    for (const auto& [name, text] : inputs.files)
        write_file(folder + "/" + name, text);
}

// Each completing record has its first 1200 groups in a.txt and the other 1200 in b.txt, so
// neither file alone holds the 2400 groups it needs.
study_inputs workload_study(int ok_records, bool with_failures) {
    const std::string header = "  GPT  workload run file\n";
    std::string a = header, b = header;
    for (int r = 1; r <= ok_records; ++r) {
        // Records 2, 6, 10 and so on get two models, the others one.
        std::vector<int> mods = r % 4 == 2 ? std::vector<int>{1, 2} : std::vector<int>{1};
        a += study_block(r, mods, 0, kStudyGroups / 2);
        b += study_block(r, mods, kStudyGroups / 2, kStudyGroups);
    }
    if (with_failures) {
        // With 3 completing records, record 4 has groups 0 and 1 in a.txt and group 2 in b.txt,
        // three in all, while record 5 has three groups in a.txt and none in b.txt.
        const int too_few = ok_records + 1, missing = ok_records + 2;
        a += study_block(too_few, {1}, 0, 2) + study_block(missing, {1}, 0, 3);
        b += study_block(too_few, {1}, 2, 3);
    }
    return {{"a.txt", "b.txt"}, {{"a.txt", a}, {"b.txt", b}}};
}

// ---------------------------------------------------------------------------

transcript run_study(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> argv = {CALVER_STUDY_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, folder, "", true);
}

// Standard error goes to a temporary file, not a pipe, so the program can write any amount without
// a reader and cannot block on it. The parent closes its own descriptor and later reads the file
// by path.
spawned_program::spawned_program(const std::vector<std::string>& argv, const std::string& folder) {
    char err_template[] = "/tmp/calver-study-err-XXXXXX";
    int err = ::mkstemp(err_template);
    if (err < 0) throw std::runtime_error("mkstemp failed");
    err_path_ = err_template;
    // These pointers borrow the strings of `argv`, which outlive the call. The array is finished
    // before the fork, so the child has nothing to allocate, and it ends with the null pointer
    // that execv requires.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setpgid(0, 0);
        // Standard input is at its end from the start, and standard output is discarded.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        // The folder changes before execv, so a relative program path is resolved inside `folder`;
        // execv does not search PATH. A failure of either call ends the child with status 127,
        // which the parent sees through wait().
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // Also here, so that a signal sent right after the start finds the group.
    ::setpgid(pid_, pid_);
    ::close(err);
}

// A program that has not been waited for is killed with its whole group and then reaped, so a test
// that ends early leaves no zombie. Once it has been reaped no signal is sent, since its process
// number may have been reused.
spawned_program::~spawned_program() {
    if (!waited_) {
        signal_group(SIGKILL);
        wait();
    }
    ::unlink(err_path_.c_str());
}

// A negative process number makes kill address the group, whose number equals the program's own
// because the constructor made it the group leader.
void spawned_program::signal_group(int signal) const {
    ::kill(-pid_, signal);
}

bool spawned_program::finished() {
    // A successful waitpid reaps the child and can happen only once, so the status is kept and a
    // later wait() returns from it without another call.
    if (!waited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) waited_ = true;
    return waited_;
}

int spawned_program::wait() {
    // A signal caught by the test process can interrupt waitpid with EINTR, which does not mean
    // that the child has ended, so the call is repeated.
    while (!waited_ && ::waitpid(pid_, &status_, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    waited_ = true;
    // An exit status is returned as it is, and a signal as 128 plus its number, as shells do:
    // SIGKILL, number 9, gives 137.
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    return WIFSIGNALED(status_) ? 128 + WTERMSIG(status_) : -1;
}

// The file stays until the destructor unlinks it, so the text can be read more than once while the
// object lives.
std::string spawned_program::error_text() const {
    return read_file(err_path_);
}

// ---------------------------------------------------------------------------

std::string interactive_outcome::models() const {
    // The model-count line: "\n For record R:  nmods = N\n", N right-aligned.
    const std::string marker = ":  nmods = ";
    // The pattern begins with the line end before the count line, which is why the search for that
    // line's own end starts at `line + 1`.
    std::size_t line = shown.out.find("\n For record ");
    if (line == std::string::npos) return {};
    std::size_t at = shown.out.find(marker, line);
    std::size_t end = shown.out.find('\n', line + 1);
    // A marker found beyond this line's end belongs to later text and does not count. A line
    // without its line end is treated as no count at all.
    if (at == std::string::npos || end == std::string::npos || at > end) return {};
    std::string count = shown.out.substr(at + marker.size(), end - at - marker.size());
    // Removes the padding of the right-aligned number, so that "   2" becomes "2", the form used
    // in the status rows.
    count.erase(0, count.find_first_not_of(' '));
    return count;
}

std::string interactive_outcome::message() const {
    std::string joined;
    // Two lines "a" and "b" become "a | b". Blank lines at the start add nothing, because the
    // separator is left out while the joined text is empty.
    for (const auto& line : split_lines(shown.err))
        joined += (joined.empty() ? "" : " | ") + line;
    return joined;
}

interactive_outcome run_interactive(const std::string& folder, const std::string& list,
                                    int record) {
    // The names are taken before the run, since whatever is new afterwards counts as output. An
    // input that the program changed in place would be neither recorded nor restored.
    const std::set<std::string> inputs = entry_names(folder);
    interactive_outcome outcome;
    // The piped answers are the list's name, the record number and an empty line.
    outcome.shown =
        run_program(CALVER_SUMMARY_EXE, folder, list + "\n" + std::to_string(record) + "\n\n");
    for (const std::string& name : entry_names(folder)) {
        if (inputs.count(name) != 0) continue;
        const std::string path = folder + "/" + name;
        // The text must be read before the file is removed; the outcome is then the only place
        // that holds it.
        outcome.outputs[name] = read_file(path);
        fs::remove(path);
    }
    return outcome;
}

// ---------------------------------------------------------------------------

bool needs_quotes(const std::string& field) {
    return field.find_first_of(",\"\r\n") != std::string::npos;
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (needs_quotes(fields[i]))
            throw std::logic_error("csv_line writes no quoted fields: '" + fields[i] + "'");
        // The comma goes before every field but the first, so an empty field still keeps its place
        // between two commas.
        line += (i == 0 ? "" : ",") + fields[i];
    }
    return line + "\n";
}

csv_rows summary_rows(int record, const std::string& summary) {
    csv_rows rows;
    std::vector<std::string> lines = split_lines(summary);
    for (std::size_t m = 1; m < lines.size(); ++m) {
        const std::string& line = lines[m];
        for (std::size_t s = 0; s < kStatistics; ++s) {
            std::vector<std::string> row = {std::to_string(record), std::to_string(m),
                                            trim(line.substr(0, 6)), kStatisticNames[s]};
            for (std::size_t k = 0; k < 3; ++k)
                row.push_back(trim(line.substr(6 + 8 * (3 * s + k), 8)));
            rows.push_back(row);
        }
    }
    return rows;
}

csv_rows expected_study::status_rows() const {
    // The map puts failed, completed and missing records into one ascending order by number,
    // whichever set they came from.
    std::map<int, std::vector<std::string>> by_record;
    for (const auto& [record, outcome] : records) {
        by_record[record] = {std::to_string(record), outcome.ok() ? "ok" : "failed",
                             outcome.models(), outcome.ok() ? "" : outcome.message()};
    }
    for (int record : missing)
        by_record.insert({record, {std::to_string(record), "missing", "", ""}});
    csv_rows rows;
    for (auto& entry : by_record)
        rows.push_back(std::move(entry.second));
    return rows;
}

csv_rows expected_study::summary_rows() const {
    csv_rows rows;
    for (const auto& [record, outcome] : records) {
        // Failed records have no summary rows. For a completed one, at() throws if the run left no
        // summary file.
        if (!outcome.ok()) continue;
        // The qualified name is needed because the member function of the same name hides the free
        // one here.
        csv_rows more = calver::testing::summary_rows(record, outcome.outputs.at(kSummaryFile));
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

std::string csv_text(const std::vector<std::string>& header, const csv_rows& rows) {
    std::string text = csv_line(header);
    for (const auto& row : rows)
        text += csv_line(row);
    return text;
}

// Reads one character at a time, with `quoted` telling whether commas and line ends are data or
// separators. For example, "a,""b""",c and a line end give the two fields a,"b" and c. Empty text
// gives no rows, and an empty line gives a row with one empty field.
csv_rows parse_csv(const std::string& text) {
    csv_rows rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, field_started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
                // A quoted field ends at its closing quote.
                if (i + 1 < text.size() && text[i + 1] != ',' && text[i + 1] != '\n')
                    throw std::runtime_error("characters after the closing quote of a field");
            }
        } else if (c == '"') {
            if (field_started)
                throw std::runtime_error("a double quote inside a field not in quotes");
            // Marks the field as started even if nothing is between the quotes, so that a lone ""
            // without a line end is still noticed after the loop.
            quoted = field_started = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            field_started = false;
        } else if (c == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            field_started = false;
        } else {
            field += c;
            field_started = true;
        }
    }
    // Anything left over means the last row had no line end. This also catches a quoted field that
    // is never closed, since its field counts as started.
    if (field_started || !row.empty())
        throw std::runtime_error("CSV text without a final line end");
    return rows;
}

namespace {

// A row for failure messages, each field in brackets.
std::string shown_row(const std::vector<std::string>& row) {
    std::string text;
    for (const std::string& field : row)
        text += "[" + field + "]";
    return text;
}

}  // namespace

::testing::AssertionResult csv_file_holds(const std::string& text,
                                          const std::vector<std::string>& header,
                                          const csv_rows& rows) {
    csv_rows read;
    try {
        read = parse_csv(text);
    } catch (const std::runtime_error& e) {
        return ::testing::AssertionFailure() << e.what() << " in:\n" << text;
    }
    csv_rows want = {header};
    want.insert(want.end(), rows.begin(), rows.end());
    // Runs to the longer of the two, so that a surplus row and a lacking row are both reported, at
    // the first index where they differ.
    for (std::size_t i = 0; i < std::max(read.size(), want.size()); ++i) {
        if (i < read.size() && i < want.size() && read[i] == want[i]) continue;
        return ::testing::AssertionFailure()
               << "row " << i << " reads "
               << (i < read.size() ? shown_row(read[i]) : std::string("(no row)"))
               << "\n     wanted " << (i < want.size() ? shown_row(want[i]) : std::string("(none)"))
               << "\nin:\n"
               << text;
    }
    // Read back as the rows, the text can differ only in fields put in quotes
    // that need none; each such pair of quotes shows in the count.
    std::size_t quotes = 0;
    // A field that needs quotes takes two around it and two for each one inside: a,"b" holds 2 and
    // so takes 2 + 2 * 2 = 6. The header is counted too.
    for (const auto& row : want)
        for (const std::string& field : row)
            if (needs_quotes(field))
                quotes +=
                    2 + 2 * static_cast<std::size_t>(std::count(field.begin(), field.end(), '"'));
    const auto held = static_cast<std::size_t>(std::count(text.begin(), text.end(), '"'));
    if (held != quotes)
        return ::testing::AssertionFailure()
               << held << " double quotes where the fields that need quotes take " << quotes
               << ":\n"
               << text;
    return ::testing::AssertionSuccess();
}

std::string expected_study::summary_csv() const {
    return csv_text(kSummaryHeader, summary_rows());
}

// Also true when there are no records.
bool expected_study::all_ok() const {
    for (const auto& [record, outcome] : records)
        if (!outcome.ok()) return false;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// A netCDF file's bytes hold when it was written (its history, and HDF5's own
// times), so a tree holds what ncdump shows of it, without the history line.
std::string netcdf_contents(const std::string& path) {
    // The command runs in "/", so a relative path must be made absolute first.
    transcript dump = run_command({"/usr/bin/ncdump", fs::absolute(path).string()}, "/", "", true);
    // A failure becomes the entry's text instead of an exception, so it appears as a difference
    // when the trees are compared.
    if (dump.status != 0) return "ncdump failed on " + path + ": " + describe(dump);
    std::string contents;
    std::size_t at = 0;
    while (at < dump.out.size()) {
        std::size_t end = dump.out.find('\n', at);
        // Each line keeps its line end, so the text that remains is exactly the dump with the
        // history line cut out.
        end = end == std::string::npos ? dump.out.size() : end + 1;
        std::string_view line(dump.out.data() + at, end - at);
        if (line.find(":history = ") == std::string_view::npos) contents += line;
        at = end;
    }
    return contents;
}

}  // namespace

folder_tree read_tree(const std::string& root) {
    folder_tree tree;
    // A folder that does not exist gives the same empty tree as an empty folder.
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Names are relative to the root, so trees of two different folders can be compared. The
        // special cases below match the whole relative name, so a study.nc in a subfolder is read
        // as plain bytes.
        std::string name = fs::relative(entry.path(), root).string();
        // The lock that runs of a folder share holds nothing.
        if (name == calver::study::kLockName) continue;
        if (entry.is_directory()) {
            // The slash tells a folder from an empty file, and lets a prefix such as "record_3/"
            // find the folder along with its contents.
            tree[name + "/"] = "";
        } else if (name == kNetcdfFile) {
            tree[name] = netcdf_contents(entry.path().string());
        } else {
            tree[name] = read_file(entry.path().string());
        }
    }
    return tree;
}

void erase_study_files(folder_tree& tree) {
    for (const char* name : kStudyFiles)
        tree.erase(name);
}

::testing::AssertionResult same_tree(const folder_tree& got, const folder_tree& want) {
    std::string differences;
    for (const auto& [name, text] : want) {
        auto found = got.find(name);
        if (found == got.end()) {
            differences += "  missing: " + name + "\n";
        } else if (found->second != text) {
            // Finds the first differing byte, counted from 0: "abc" against "abd" gives 2. If one
            // text is the beginning of the other, it is the shorter length.
            std::size_t at = 0;
            while (at < text.size() && at < found->second.size() && text[at] == found->second[at])
                ++at;
            differences += "  differs: " + name + " (" + std::to_string(found->second.size()) +
                           " bytes, wanted " + std::to_string(text.size()) + "; first at byte " +
                           std::to_string(at) + ")\n";
        }
    }
    for (const auto& [name, text] : got)
        if (want.count(name) == 0) differences += "  extra: " + name + "\n";
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the folders differ:\n" << differences;
}

std::vector<std::string> temporary_entries(const folder_tree& tree) {
    std::vector<std::string> names;
    for (const auto& [name, text] : tree) {
        // For "record_3/.tmp.x/" the trailing slash is dropped first, so that the last component
        // is ".tmp.x" and not empty.
        std::string path = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
        std::size_t slash = path.rfind('/');
        if (path.compare(slash == std::string::npos ? 0 : slash + 1, 5, ".tmp.") == 0)
            names.push_back(name);
    }
    return names;
}

std::string record_folder(int record) {
    return "record_" + std::to_string(record);
}

std::vector<std::string> record_files_with_tables() {
    std::vector<std::string> names = {kExtractionTable, kSummaryFile};
    names.insert(names.end(), kStatisticTables.begin(), kStatisticTables.end());
    return names;
}

std::set<int> record_folders(const folder_tree& tree) {
    // The folders' own entries: "record_" and a number, then the slash.
    std::set<int> records;
    const std::string prefix = "record_";
    for (const auto& [name, text] : tree) {
        // At least one character must stand between the prefix and the slash, so `number` is never
        // empty when front() is called on it below.
        if (name.size() < prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.back() != '/') {
            continue;
        }
        const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - 1);
        const std::size_t digits = number.front() == '-' ? 1 : 0;
        // Refuses a lone minus sign and anything that is not a digit. Since "12/sub" fails this
        // test, "record_12/sub/" is not taken for a record folder.
        if (digits == number.size() ||
            number.find_first_not_of("0123456789", digits) != std::string::npos) {
            continue;
        }
        records.insert(std::stoi(number));
    }
    return records;
}

namespace {

folder_tree under(const folder_tree& tree, const std::string& prefix) {
    folder_tree part;
    // The map is sorted, so the names that share a prefix stand together from lower_bound on. The
    // names stay whole, so differences are reported with the folder in them.
    for (auto it = tree.lower_bound(prefix); it != tree.end() && it->first.rfind(prefix, 0) == 0;
         ++it)
        part.insert(*it);
    return part;
}

}  // namespace

::testing::AssertionResult record_folders_as_in(const folder_tree& got, const folder_tree& want) {
    // Only the folders present in `got` are checked; one that only `want` has is no failure. A
    // folder that `want` lacks fails, with its entries listed as extra.
    for (int record : record_folders(got)) {
        // The slash keeps "record_1/" from matching the entries of "record_12/".
        const std::string prefix = record_folder(record) + "/";
        ::testing::AssertionResult same = same_tree(under(got, prefix), under(want, prefix));
        if (!same) return ::testing::AssertionFailure() << prefix << ": " << same.message();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult csv_files_describe(const folder_tree& got, const folder_tree& want) {
    const std::set<int> present = record_folders(got);
    if (got.count("study_status.csv") == 0 || got.count("study_summary.csv") == 0)
        return ::testing::AssertionFailure() << "a CSV file is missing";
    csv_rows summary = parse_csv(want.at("study_summary.csv"));
    // Keeps the header and the rows of records with a folder, in the order of `want`, then
    // compares the rewritten text byte for byte, so order and line ends count as well.
    csv_rows kept = {summary.front()};
    for (std::size_t i = 1; i < summary.size(); ++i)
        if (present.count(std::stoi(summary[i][0])) != 0) kept.push_back(summary[i]);
    if (csv_text(kept.front(), csv_rows(kept.begin() + 1, kept.end())) !=
        got.at("study_summary.csv")) {
        return ::testing::AssertionFailure()
               << "study_summary.csv does not hold exactly the rows of the records with a "
                  "folder:\n"
               << got.at("study_summary.csv");
    }
    std::map<int, std::vector<std::string>> wanted;
    for (const auto& row : parse_csv(want.at("study_status.csv")))
        if (row.front() != "record") wanted[std::stoi(row.front())] = row;
    std::set<int> ok;
    const csv_rows status = parse_csv(got.at("study_status.csv"));
    if (status.empty() || status.front() != kStatusHeader)
        return ::testing::AssertionFailure() << "study_status.csv has no header";
    for (std::size_t i = 1; i < status.size(); ++i) {
        const int record = std::stoi(status[i].front());
        const bool missing = status[i] == std::vector<std::string>{status[i][0], "missing", "", ""};
        // A "missing" row is accepted only for a record that has no folder and that `want` knows;
        // any other row must equal the one in `want`.
        if (missing && present.count(record) == 0 && wanted.count(record) != 0) continue;
        // For a record unknown to `want`, the lookup creates an empty row, which no parsed row
        // equals, so the check fails with that row shown.
        if (status[i] != wanted[record])
            return ::testing::AssertionFailure() << "study_status.csv: " << shown_row(status[i])
                                                 << "\nwanted " << shown_row(wanted[record]);
        if (status[i][1] == "ok") ok.insert(record);
    }
    // Equality works in both directions: every "ok" row needs a folder, and every folder needs an
    // "ok" row.
    if (ok != present) return ::testing::AssertionFailure() << "ok rows and record folders differ";
    return ::testing::AssertionSuccess();
}

std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path == nullptr ? "" : path;
    std::size_t start = 0;
    // The bound includes the size, so the loop also ends properly on an empty PATH. Empty entries
    // are skipped, although shells take them as the current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace calver::testing
