#include "study/read/record_summary.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "app/failures.hpp"
#include "app/hints.hpp"
#include "app/layouts.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "app/summary_file.hpp"
#include "app/table_rows.hpp"
#include "numeric/sorting.hpp"
#include "study/read/rank_select.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_columns.hpp"
#include "textio/real_field.hpp"
#include "textio/statements.hpp"
#include "textio/thousandths.hpp"
#include "textio/units.hpp"

namespace calver::study {
namespace {

using textio::run_failure;

using textio::failure_cause;

constexpr int kPercentileRanks = 4;

// The sorted positions reduce_sorted reads, from 0 and ascending: p05, the two
// middle ones, p95.
std::array<int, kPercentileRanks> percentile_ranks(int n) {
    const app::percentile_positions at = app::positions_for(n);
    return {at.p05 - 1, at.median - 1, n - at.median, at.p95 - 1};
}

// The three results of a model's values, as sorting them with calver::sort
// and reading them off gives them. Only the four sorted positions the results
// use are placed, which costs a fraction of the sort. Without NaNs any correct
// ordering holds the same value at each position (equal values differ at most
// in the sign of a zero, which every output shows alike); a NaN compares with
// nothing, and only the sort itself says where it ends up.
app::percentiles select_percentiles(rank_selector& selector, float* work, int n) {
    if (std::any_of(work, work + n, [](float v) { return v != v; })) {
        calver::sort(n, work);
        return app::reduce_sorted(work, n);
    }
    const std::array<int, kPercentileRanks> ranks = percentile_ranks(n);
    selector.place(work, n, ranks.data(), kPercentileRanks);
    return app::reduce_sorted(work, n);
}

std::string joined(const run_failure& failure) {
    std::string text = failure.hint;
    const std::string all_lines = failure.lines(app::kRunTimeErrorHeader);
    std::string_view lines = all_lines;
    while (!lines.empty()) {
        std::size_t end = lines.find('\n');
        if (!text.empty()) text += " | ";
        text.append(lines.substr(0, end));
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    return text;
}

}  // namespace

void record_worker::read_block(int file, std::int32_t record, const record_part& block, int& nmods,
                               bool& reached_end) {
    const std::string_view name = app::run_file_name(files_.list, file);
    const record_rows& parsed = *block.parsed;
    const auto renumbered = static_cast<std::int32_t>(odd_.size());
    odd_.insert(odd_.end(), parsed.odd.begin(), parsed.odd.end());
    for (const record_row& r : parsed.rows) {
        rows_.push_back(r);
        if (!parsed.odd.empty()) {
            for (std::int32_t& code : rows_.back().thousandths)
                if (code >= kOddValue) code += renumbered;
        }
        blocks_.add_row();
        if (r.mod > nmods) nmods = r.mod;
    }
    if (parsed.too_wide.found && !first_too_wide_.found) {
        first_too_wide_ = parsed.too_wide;
        first_too_wide_.file = file;
    }
    switch (parsed.how) {
        case record_rows::end::illegal_line:
            app::fail_bad_block_line(record, name, parsed.fault_line, parsed.fault_text);
        case record_rows::end::model_above_limit:
            app::fail_model_above_limit(record, name, parsed.fault_line, parsed.fault_model);
        case record_rows::end::next_record:
            return;  // the line after the block: the file is closed
        case record_rows::end::end_of_file:
            // The block ran to the end of the file, which stays connected to its unit.
            reached_end = true;
            return;
    }
}

void record_worker::extract(std::int32_t record, record_parts& source, int& nmods) {
    const app::run_request& list = files_.list;
    // The file the work unit was left connected to at its end, if any: an open
    // of the same name keeps that connection, and its header read meets the end.
    std::string connected_at_end;
    for (int k = 0; k < list.nfiles; ++k) {
        const std::string_view name = app::run_file_name(list, k);
        if (!connected_at_end.empty() && app::listed_again(list, k)) {
            app::fail_read(failure_cause::end_of_file, app::kWorkUnit,
                           app::hint_listed_again(k + 1, app::list_file_name(list), name, k));
        }
        connected_at_end.clear();
        const record_part block = source.block(files_.slot[static_cast<std::size_t>(k)]);
        if (block.bad_line != 0) {
            app::fail_read(failure_cause::illegal_character, textio::internal_unit,
                           app::hint_no_record_number(name, block.bad_line, block.bad_columns));
        }
        if (!block.present) {
            app::fail_read(failure_cause::end_of_file, app::kWorkUnit,
                           app::hint_record_not_found(record, name));
        }

        bool reached_end = false;
        blocks_.start(k, block.start_line);
        read_block(k, record, block, nmods, reached_end);
        if (reached_end) connected_at_end.assign(name);
    }
}

void record_worker::write_tables(textio::run_context& run, int nmods, int groups) {
    textio::open_unit(run, app::kTableUnit, files_.table_name, textio::open_status::unknown);
    textio::write_layout(run, app::kTableUnit, app::extraction_header_layout());
    for (const record_row& r : rows_) {
        float values[app::kStatistics];
        for (int s = 0; s < app::kStatistics; ++s)
            values[s] = table_value_of(r.thousandths[s], odd_);
        app::format_extraction_row(r.gpt, r.mod, r.ifyr, values, record_text_);
        textio::write_record(run, app::kTableUnit, record_text_, true);
    }
    textio::close_unit(run, app::kTableUnit);

    std::int32_t first_years[app::kMaxModels] = {};
    for (int j = 0; j < nmods && groups > 0; ++j)
        first_years[j] = rows_[static_cast<std::size_t>(j)].ifyr;
    for (int s = 0; s < app::kStatistics; ++s) {
        app::open_statistic_table(run, s);
        if (groups > 0) {
            app::format_year_row(first_years, nmods, record_text_);
            textio::write_record(run, app::kWorkUnit, record_text_, true);
        }
        for (int g = 0; g < groups; ++g) {
            const record_row* group = &rows_[static_cast<std::size_t>(g * nmods)];
            app::format_value_row(
                nmods, [&](int j) { return table_value_of(group[j].thousandths[s], odd_); },
                record_text_);
            textio::write_record(run, app::kWorkUnit, record_text_, true);
        }
        textio::close_unit(run, app::kWorkUnit);
    }
}

void record_worker::write_summary(textio::run_context& run, int nmods) {
    // Each model's year as the last group that reached its position left it.
    std::int32_t iyr[app::kMaxModels] = {};
    for (std::size_t r = 0; r < rows_.size(); ++r)
        iyr[r % static_cast<std::size_t>(nmods)] = rows_[r].ifyr;
    for (int s = 0; s < app::kStatistics; ++s)
        for (int m = 0; m < nmods; ++m)
            app::store_percentiles(results_[m], s, model_percentiles(nmods, m, s));
    app::write_summary_file(run, nmods, iyr, results_);
}

// The results of one model and statistic over the first kReplicates groups.
// Whole thousandths are selected as integers, in place, and only the four
// values the results read are converted (the conversion keeps their order);
// a record with any other value takes the values themselves.
app::percentiles record_worker::model_percentiles(int nmods, int model, int statistic) {
    const int n = app::kReplicates;
    const record_row* column = rows_.data() + model;
    const auto stride = static_cast<std::size_t>(nmods);
    if (!odd_.empty()) {
        for (int g = 0; g < n; ++g)
            work_[g] = table_value_of(column[g * stride].thousandths[statistic], odd_);
        return select_percentiles(selector_, work_, n);
    }
    const std::array<int, kPercentileRanks> ranks = percentile_ranks(n);
    std::int32_t chosen[kPercentileRanks];
    selector_.select([&](int g) { return column[g * stride].thousandths[statistic]; }, n,
                     ranks.data(), kPercentileRanks, chosen);
    for (int r = 0; r < kPercentileRanks; ++r)
        work_[ranks[r]] = textio::thousandths_value(chosen[r]);
    return app::reduce_sorted(work_, n);
}

record_outcome record_worker::summarise(std::int32_t record, record_parts& source, int folder,
                                        bool tables) {
    record_outcome outcome;
    rows_.clear();
    odd_.clear();
    blocks_ = {};
    first_too_wide_ = {};
    int nmods = 0;
    try {
        extract(record, source, nmods);
        outcome.models = nmods;
        if (nmods == 0) app::fail_no_models(files_.list, record);
        app::group_step_check check(files_.list, record, blocks_, nmods);
        for (const record_row& r : rows_)
            check.take(r.mod);
        if (first_too_wide_.found) {
            app::fail_read(failure_cause::illegal_character, app::kTableUnit,
                           app::too_wide_hint(files_.list, record, first_too_wide_));
        }
        const int groups = static_cast<int>(rows_.size() / static_cast<std::size_t>(nmods));
        if (groups < app::kReplicates) {
            app::fail_read(failure_cause::end_of_file, app::kWorkUnit,
                           app::hint_too_few_groups(record, groups, app::kReplicates));
        }
        textio::run_context run(textio::console_streams{-1, -1, -1}, folder);
        if (tables) write_tables(run, nmods, groups);
        write_summary(run, nmods);
        textio::stop_run(run, " ");
        outcome.ok = true;
    } catch (const run_failure& failure) {
        outcome.ok = false;
        if (failure.cause() == failure_cause::system) {
            outcome.environment = true;
            outcome.error_number = failure.error_number();
            outcome.message = failure.message();
        } else {
            outcome.message = joined(failure);
        }
    }
    return outcome;
}

}  // namespace calver::study
