// BusNodesModel, the nodes of a bus as the bus window's table shows and edits them, with the bus
// check's report (engine/analysis/bus.h) worked out again after every change.
//
// Each row is one engine node and the form its timing is written in (files/bus_file.h: "btr",
// "btr0", "cnf1", "brp" or "tq_ns"). A node from an ip -details file whose controller is no row
// of the program's table keeps the file's own limits (the row holds them) and is written as that
// file, ip_details_json. Edits arrive as texts, are read as a bus file reads its keys (the timing
// by the bus file's own reader), and an edit that cannot be taken leaves the row as it was and is
// reported by EditRefused with the reason, never dropped in silence.
#pragma once

#include "engine/analysis/bus.h"

#include <QAbstractTableModel>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vq::ui {

class BusNodesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Controller, ClockMHz, Timing, Ppm, DelayNs, Verdict, ColumnCount };

    // The ip -details file a node's controller comes from where the table has no row for it.
    struct IpDetailsSource {
        std::shared_ptr<const engine::ControllerLimits> limits; // what node.controller points at
        std::filesystem::path folder;                           // absolute
        std::string path;                                       // relative to `folder`
        std::int64_t clock_hz = 0;                              // the file's clock and timing
        engine::QuantaTiming timing;
    };

    // Where a row came from: the details window's setting and its matched PC adapter are
    // replaced by the next "Check a bus…" rather than added again.
    enum class Origin { Own, DetailsSetting, DetailsAdapter };

    struct Row {
        engine::BusNode node;
        std::string_view form; // the timing form it is shown and written in
        std::optional<IpDetailsSource> source = std::nullopt;
        Origin origin = Origin::Own;
    };

    // The whole bus as the model holds it: what an undone edit goes back to.
    struct State {
        std::int64_t nominal_rate_bd = 0;
        std::int64_t length_mm = 0;
        std::vector<Row> rows;
    };

    explicit BusNodesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes the text of an edit; false, with EditRefused, when it cannot be taken.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A whole bus with its check, as SetBus takes it. Made by Checked on any thread: the check
    // of a large bus takes seconds, so an opened file is checked off the GUI thread.
    struct CheckedBus {
        std::int64_t nominal_rate_bd = 0;
        std::int64_t length_mm = 0;
        std::vector<Row> rows;
        engine::BusReport report;
    };
    // Rows whose form is not one of the table's forms take their controller's register form.
    // Throws what CheckBus throws.
    static CheckedBus Checked(std::int64_t nominal_rate_bd, std::int64_t length_mm,
                              std::vector<Row> rows);

    // Replaces the whole bus (a file opened); not an edit.
    void SetBus(std::int64_t nominal_rate_bd, std::int64_t length_mm, std::vector<Row> rows);
    void SetBus(CheckedBus bus);
    // Appends `row`, its name made unique ("host 2") if another row has it, "node N" if empty.
    // False, with EditRefused, when the bus has as many nodes as it may.
    bool AddRow(Row row);
    // Appends a copy of row `row` (the last row when `row` is none of them; a VQ824T at 16 MHz
    // with 0x1C40 on an empty bus) named "node N", N its place in the table.
    bool AddRowLike(int row);
    void RemoveRows(std::vector<int> rows);
    // Sets row `row`'s timing (the best setting of a VQ824T node), written in its register form.
    void SetTiming(int row, const engine::QuantaTiming& timing);
    // Sets row `row`'s controller, clock, timing (written in `form`) and delay to `setting`'s,
    // its name, oscillator and origin kept.
    void SetSetting(int row, const Row& setting);
    void SetNominalRate(std::int64_t nominal_rate_bd);
    void SetLength(std::int64_t length_mm);

    State Snapshot() const;
    // Puts the bus back as `state` holds it; not an edit.
    void Restore(const State& state);

    std::int64_t NominalRate() const { return nominal_rate_bd_; }
    std::int64_t Length() const { return length_mm_; }
    const std::vector<Row>& Rows() const { return rows_; }
    const engine::Bus& Bus() const { return bus_; }
    std::vector<std::string_view> Forms() const;
    // The bus as a bus file saved in the folder `folder` (absolute): a row with an ip -details
    // source as its file, the path relative to `folder`. Throws InvalidArgument for such a row
    // whose clock or timing is no longer its file's, which a bus file cannot give.
    std::string BusFileText(const std::filesystem::path& folder) const;
    // The check of the bus as it stands.
    const engine::BusReport& Report() const { return report_; }

signals:
    void EditRefused(const QString& message);
    // An edit was taken (every change but SetBus and Restore); `before` is the bus before it.
    void Edited(const vq::ui::BusNodesModel::State& before);
    // The report was worked out again (after every change of the bus).
    void ReportChanged();

private:
    void Recheck();
    void TakeRow(int row, Row changed);
    QString Refusal(const Row& row, int column, const std::string& reason) const;

    std::int64_t nominal_rate_bd_ = 500000;
    std::int64_t length_mm_ = 0;
    std::vector<Row> rows_;
    engine::Bus bus_; // the nodes of rows_, as the check and the words take them
    engine::BusReport report_;
};

// The row of a node read from the ip -details file `path` in `folder` (absolute) with the file's
// `limits`: at the table's row of its controller where that row takes its timing, else with the
// file as its source.
BusNodesModel::Row IpDetailsRow(engine::BusNode node,
                                std::shared_ptr<const engine::ControllerLimits> limits,
                                std::filesystem::path folder, std::string path);

// The exact value of a decimal text in whole `step`s of its unit ("16.5" MHz in Hz with step
// 1000000); none for anything else (a sign, an exponent, a finer digit than the step, blanks
// inside).
std::optional<std::int64_t> ScaledDecimal(const QString& text, std::int64_t step);

} // namespace vq::ui
