/*
 * Keeps the nodes of an edited bus as table rows and checks the bus again after a change. Cell
 * text enters through setData, which tries it on a copy of the row and hands an accepted copy to
 * TakeRow. Recheck derives bus_ and report_ from the rows, the rate and the length, so
 * report_.nodes matches rows_ by index, which data relies on. Edits end with Edited, which carries
 * the bus as it was before, for undo; SetBus and Restore do not send it.
 */
#include "ui/bus_window/bus_nodes_model.h"

#include "engine/controllers/controller_table.h"
#include "engine/model/ratio.h"
#include "engine/words/bus_texts.h"
#include "files/bus_file.h"
#include "runtime/errors.h"
#include "runtime/shown_text.h"

#include <algorithm>
#include <set>

namespace vq::ui {
namespace {

constexpr std::int64_t kHzPerMHz = 1000000;
constexpr std::int64_t kPsPerNs = 1000;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The first node a new bus gets: a VQ824T at 16 MHz with 0x1C40 (500 kBd, 87.5 %), its
// oscillator and delay left for the engineer to give.
BusNodesModel::Row DefaultRow() {
    engine::BusNode node;
    node.controller = &engine::kVq824tLimits;
    node.clock_hz = 16 * kHzPerMHz;
    // 16 quanta (1 + 13 + 2) of two clock periods each, 125 ns, make a bit of 2 us.
    node.timing = {.brp = 1, .tseg1_tq = 13, .tseg2_tq = 2, .sjw_tq = 2};
    node.ppm_given = false;
    node.delay_given = false;
    return {std::move(node), "btr"};
}

// Copies the nodes in row order, so that entry n of the check's report belongs to row n.
engine::Bus BusOf(std::int64_t nominal_rate_bd, std::int64_t length_mm,
                  const std::vector<BusNodesModel::Row>& rows) {
    engine::Bus bus{.nominal_rate_bd = nominal_rate_bd, .length_mm = length_mm, .nodes = {}};
    for (const BusNodesModel::Row& row : rows) {
        bus.nodes.push_back(row.node);
    }
    return bus;
}

} // namespace

// Reads a plain decimal as a whole number of steps, in integers throughout, so that no binary
// fraction rounds it: "11.0592" with a step of 1000000 gives 11059200. Spaces around it are
// allowed; a sign, an exponent or a comma is not. Empty text and more decimals than the step can
// hold give nothing.
std::optional<std::int64_t> ScaledDecimal(const QString& text, std::int64_t step) {
    const QString trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? trimmed : trimmed.left(point);
    QString fraction = point < 0 ? QString() : trimmed.mid(point + 1);
    const auto digitsOnly = [](const QString& digits) {
        return std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // ".5" and "5." pass, a point alone does not, and a second point fails as part of the
    // fraction. Twelve digits times the largest step used here, 1000000, stay below 1e18 and so
    // within 64 bits.
    if ((whole.isEmpty() && fraction.isEmpty()) || !digitsOnly(whole) || !digitsOnly(fraction) ||
        whole.size() > 12) {
        return std::nullopt;
    }
    std::int64_t places = 1;
    // Trailing zeros go first, so that "5.000" is taken even with a step of 1.
    while (!fraction.isEmpty() && fraction.back() == u'0') {
        fraction.chop(1);
    }
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        places *= 10;
        if (places > step) {
            return std::nullopt;
        }
    }
    // For "11.0592" places is 10000, so the fraction adds 592 * 100. The division leaves no
    // remainder as long as the step is a power of ten.
    const std::int64_t scaled = whole.toLongLong() * step +
                                (fraction.isEmpty() ? 0 : fraction.toLongLong() * (step / places));
    return scaled;
}

BusNodesModel::BusNodesModel(QObject* parent)
    : QAbstractTableModel(parent) {
    // Even the empty bus gets a report, so that report_ can be read from the start.
    Recheck();
}

int BusNodesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BusNodesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The edit role gives the same text as the display, so an editor opens with what the cell shows. A
// figure not given is an empty cell, not 0, and setData reads an empty cell the same way.
QVariant BusNodesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const engine::BusNode& node = row.node;
    const engine::NodeReport& report = report_.nodes[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case Name:
        return Text(node.name);
    case Controller:
        return Text(std::string(node.controller->name));
    case ClockMHz:
        return Text(engine::TrimmedDecimalText(engine::Ratio(node.clock_hz, kHzPerMHz), 6));
    case Timing:
        return Text(files::TimingText(node, row.form));
    case Ppm:
        return node.ppm_given ? QString::number(node.ppm) : QString();
    case DelayNs:
        return node.delay_given
                   ? Text(engine::TrimmedDecimalText(engine::Ratio(node.delay_ps, kPsPerNs), 3))
                   : QString();
    case Verdict:
        return role == Qt::ToolTipRole
                   ? Text(engine::NodeFiguresText(report, engine::TextSurface::Window))
               : report.ok ? QStringLiteral("ok")
                           : QStringLiteral("FAILS");
    default:
        return {};
    }
}

QVariant BusNodesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section + 1;
    }
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case Controller:
        return QStringLiteral("Controller");
    case ClockMHz:
        return QStringLiteral("Clock (MHz)");
    case Timing:
        return QStringLiteral("Timing");
    case Ppm:
        return QStringLiteral("Oscillator (ppm)");
    case DelayNs:
        return QStringLiteral("Delay (ns)");
    case Verdict:
        return QStringLiteral("Node");
    default:
        return {};
    }
}

Qt::ItemFlags BusNodesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags readable = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The verdict comes from the check and cannot be typed in; setData has no case for it either.
    return index.column() == Verdict ? readable : readable | Qt::ItemIsEditable;
}

QString BusNodesModel::Refusal(const Row& row, int column, const std::string& reason) const {
    // The column's caption within a sentence: "Clock (MHz)" as "clock (MHz)", its unit kept.
    QString caption = headerData(column, Qt::Horizontal).toString();
    caption[0] = caption[0].toLower();
    // Each reason continues the sentence after the node's name. One call of arg fills all three
    // places at once, so a "%1" inside a node's name is not taken for a place to fill.
    return QStringLiteral("Not taken: the %1 of node \"%2\" %3")
        .arg(caption, Text(ShownText(row.node.name)), Text(reason));
}

// Each case works on a copy of the row. A refusal emits EditRefused and returns false with the
// model unchanged; an accepted text goes on to TakeRow.
bool BusNodesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) {
        return false;
    }
    const Row& current = rows_[static_cast<std::size_t>(index.row())];
    Row changed = current;
    const QString text = value.toString();
    const auto refuse = [&](const std::string& reason) {
        emit EditRefused(Refusal(current, index.column(), reason));
        return false;
    };
    switch (index.column()) {
    case Name: {
        const std::string name = text.trimmed().toStdString();
        if (name.empty()) {
            return refuse("cannot be empty: every node needs a name.");
        }
        // Names are compared exactly, letter case included. The row itself is left out, so that
        // its own name can be entered again.
        for (std::size_t other = 0; other < rows_.size(); ++other) {
            if (static_cast<int>(other) != index.row() && rows_[other].node.name == name) {
                return refuse("cannot be \"" + ShownText(name) + "\": another node has that name.");
            }
        }
        changed.node.name = name;
        break;
    }
    case Controller: {
        const engine::ControllerLimits* controller = engine::FindController(text.toStdString());
        // A controller from an ip -details file need not be in the table. Entering its name again
        // changes nothing, so it counts as taken without a new check or an Edited.
        if (controller == nullptr && current.source &&
            text.toStdString() == current.node.controller->name) {
            return true; // its file's own controller, kept
        }
        if (controller == nullptr) {
            return refuse("cannot be \"" + text.left(32).toStdString() +
                          "\": not a controller this program knows.");
        }
        // The timing and the clock stay as they are, so both must suit the new controller before
        // it is taken.
        if (const auto breach = engine::OutsideLimits(current.node.timing, *controller)) {
            return refuse("cannot be the " + std::string(controller->name) + ": its " +
                          engine::LimitBreachText(*breach, controller->name) +
                          "; change the timing first.");
        }
        if (current.node.clock_hz > files::HighestClockHz(*controller)) {
            return refuse("cannot be the " + std::string(controller->name) + ": its clock " +
                          files::ClockRangeWords(*controller) + " Change the clock first.");
        }
        // The row now rests on the table, so its link to a file goes. "brp" and "tq_ns" are kept
        // for the new controller; another form gives way to that controller's own register form.
        changed.node.controller = controller;
        changed.source.reset();
        if (current.form != "brp" && current.form != "tq_ns") {
            changed.form = files::RegisterFormOf(*controller);
        }
        break;
    }
    case ClockMHz: {
        const auto clock_hz = ScaledDecimal(text, kHzPerMHz);
        if (!clock_hz || *clock_hz < 1 ||
            *clock_hz > files::HighestClockHz(*current.node.controller)) {
            return refuse(files::ClockRangeWords(*current.node.controller));
        }
        changed.node.clock_hz = *clock_hz;
        break;
    }
    case Timing:
        try {
            // Writes into the copy, so whatever it changed before throwing is dropped.
            changed.form = files::ReadTimingText(text.toStdString(), changed.node);
        } catch (const files::BusFileError& fault) {
            return refuse("is refused: " + ShownText(fault.key()) + " " + fault.message());
        }
        break;
    // An empty cell leaves the figure out, as a bus file may: 0 is taken, with a warning.
    case Ppm: {
        // ScaledDecimal gives nothing for an empty cell as well as for a wrong one, so given tells
        // them apart. "0" is a given 0; an empty cell stores 0 with ppm_given false.
        const auto ppm = ScaledDecimal(text, 1);
        const bool given = !text.trimmed().isEmpty();
        if (given && (!ppm || *ppm > engine::kBusPpmMax)) {
            return refuse("must be a whole number of ppm from 0 to " +
                          std::to_string(engine::kBusPpmMax) + ", or empty for none given.");
        }
        changed.node.ppm = given ? *ppm : 0;
        changed.node.ppm_given = given;
        break;
    }
    case DelayNs: {
        const auto delay_ps = ScaledDecimal(text, kPsPerNs);
        const bool given = !text.trimmed().isEmpty();
        if (given && (!delay_ps || *delay_ps > engine::kBusDelayPsMax)) {
            return refuse("must be a number of ns from 0 to " +
                          std::to_string(engine::kBusDelayPsMax / kPsPerNs) +
                          ", to 3 decimals at most, or empty for none given.");
        }
        changed.node.delay_ps = given ? *delay_ps : 0;
        changed.node.delay_given = given;
        break;
    }
    default:
        return false;
    }
    TakeRow(index.row(), std::move(changed));
    return true;
}

// Puts a changed row in place. The snapshot comes before the change, because Edited hands it on
// for undo, and the check before dataChanged, because views then read the verdict from report_.
void BusNodesModel::TakeRow(int row, Row changed) {
    State before = Snapshot();
    // The form actually written: "brp" where the chosen form cannot hold the timing.
    changed.form = files::TimingFieldsOf(changed.node, changed.form).form;
    rows_[static_cast<std::size_t>(row)] = std::move(changed);
    Recheck();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit Edited(before);
}

// Uses its arguments alone and none of the model's members, so a bus can be checked before it is
// shown; SetBus then takes the finished report without a second check.
BusNodesModel::CheckedBus BusNodesModel::Checked(std::int64_t nominal_rate_bd,
                                                 std::int64_t length_mm, std::vector<Row> rows) {
    CheckedBus bus{.nominal_rate_bd = nominal_rate_bd,
                   .length_mm = length_mm,
                   .rows = std::move(rows),
                   .report = {}};
    for (Row& row : bus.rows) {
        row.form = files::TimingFieldsOf(row.node, row.form).form;
    }
    // Reads bus.rows, since rows was moved from above.
    bus.report = engine::CheckBus(BusOf(nominal_rate_bd, length_mm, bus.rows));
    return bus;
}

void BusNodesModel::SetBus(std::int64_t nominal_rate_bd, std::int64_t length_mm,
                           std::vector<Row> rows) {
    SetBus(Checked(nominal_rate_bd, length_mm, std::move(rows)));
}

void BusNodesModel::SetBus(CheckedBus bus) {
    beginResetModel();
    nominal_rate_bd_ = bus.nominal_rate_bd;
    length_mm_ = bus.length_mm;
    rows_ = std::move(bus.rows);
    bus_ = BusOf(nominal_rate_bd_, length_mm_, rows_);
    report_ = std::move(bus.report);
    // Sent once rate, length, rows, bus and report are all in place, so that listeners read them
    // as one.
    emit ReportChanged();
    endResetModel();
}

bool BusNodesModel::AddRow(Row row) {
    if (rows_.size() >= engine::kBusNodesMax) {
        emit EditRefused(
            QStringLiteral("Not taken: a bus has at most %1 nodes.").arg(engine::kBusNodesMax));
        return false;
    }
    State before = Snapshot();
    std::set<std::string> names;
    for (const Row& other : rows_) {
        names.insert(other.node.name);
    }
    // An unnamed row is "node N", N its place; a name taken already gets " 2", " 3"...
    const bool unnamed = row.node.name.empty();
    const std::string base = unnamed ? "node" : row.node.name;
    // base stays the same through the tries, giving "A 2", "A 3" and not "A 2 3". A name that is
    // free skips the loop; on a bus of two, an unnamed row starts at "node 3".
    for (std::size_t number = unnamed ? rows_.size() + 1 : 2;
         row.node.name.empty() || names.contains(row.node.name); ++number) {
        row.node.name = base + " " + std::to_string(number);
    }
    row.form = files::TimingFieldsOf(row.node, row.form).form;
    const int at = rowCount();
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    // Done inside the insertion, so that report_ has an entry for the new row before a view asks
    // data for it.
    Recheck();
    endInsertRows();
    emit Edited(before);
    return true;
}

// Copies the given row, the last one when row is out of range, or the default on an empty bus.
// Clearing the name makes AddRow number it; the copy keeps its source, so it still refers to the
// same file.
bool BusNodesModel::AddRowLike(int row) {
    Row added = row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)]
                : rows_.empty()              ? DefaultRow()
                                             : rows_.back();
    added.node.name.clear();
    added.origin = Origin::Own;
    return AddRow(std::move(added));
}

// The numbers count the rows before any removal, so the highest goes first and the lower ones stay
// right: {1, 3, 1} removes 3, then 1. Sorting also puts duplicates side by side, as unique needs.
// With no valid row left nothing happens, and no Edited is sent.
void BusNodesModel::RemoveRows(std::vector<int> rows) {
    std::ranges::sort(rows, std::greater<>());
    const auto [first, last] = std::ranges::unique(rows);
    rows.erase(first, last);
    std::erase_if(rows, [this](int row) { return row < 0 || row >= rowCount(); });
    if (rows.empty()) {
        return;
    }
    State before = Snapshot();
    for (const int row : rows) {
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    // One check serves all the removals. Until it has run, report_ still holds the old bus's
    // entries, so the verdicts are announced afresh below.
    Recheck();
    if (!rows_.empty()) {
        emit dataChanged(index(0, Verdict), index(rowCount() - 1, Verdict));
    }
    emit Edited(before);
}

void BusNodesModel::SetTiming(int row, const engine::QuantaTiming& timing) {
    // at throws for a row that does not exist, before anything has changed.
    Row changed = rows_.at(static_cast<std::size_t>(row));
    changed.node.timing = timing;
    changed.form = files::RegisterFormOf(*changed.node.controller);
    TakeRow(row, std::move(changed));
}

// Takes over what belongs to the setting and keeps the node's name, ppm and origin. The source
// must come with the controller, since BusFileText goes by it to name the node's file.
void BusNodesModel::SetSetting(int row, const Row& setting) {
    Row changed = rows_.at(static_cast<std::size_t>(row));
    changed.node.controller = setting.node.controller;
    changed.node.clock_hz = setting.node.clock_hz;
    changed.node.timing = setting.node.timing;
    changed.node.delay_ps = setting.node.delay_ps;
    changed.node.delay_given = setting.node.delay_given;
    changed.form = setting.form;
    changed.source = setting.source;
    TakeRow(row, std::move(changed));
}

void BusNodesModel::SetNominalRate(std::int64_t nominal_rate_bd) {
    // The same rate again is no edit and must not leave an empty step to undo.
    if (nominal_rate_bd == nominal_rate_bd_) {
        return;
    }
    State before = Snapshot();
    nominal_rate_bd_ = nominal_rate_bd;
    Recheck();
    if (!rows_.empty()) {
        emit dataChanged(index(0, Verdict), index(rowCount() - 1, Verdict));
    }
    emit Edited(before);
}

void BusNodesModel::SetLength(std::int64_t length_mm) {
    if (length_mm == length_mm_) {
        return;
    }
    State before = Snapshot();
    length_mm_ = length_mm;
    Recheck();
    // The other columns show the rows' own figures, which the length does not touch.
    if (!rows_.empty()) {
        emit dataChanged(index(0, Verdict), index(rowCount() - 1, Verdict));
    }
    emit Edited(before);
}

// Leaves out bus_ and report_, which Restore works out again from these three.
BusNodesModel::State BusNodesModel::Snapshot() const {
    return {nominal_rate_bd_, length_mm_, rows_};
}

// The same rows keep the view's current cell and selection; another count resets the view.
void BusNodesModel::Restore(const State& state) {
    // Compared before rows_ is replaced, because a reset has to begin before the change. No Edited
    // goes out from here: BusEdit's undo and redo call this and must not make a new edit.
    const bool sameRows = state.rows.size() == rows_.size();
    if (!sameRows) {
        beginResetModel();
    }
    nominal_rate_bd_ = state.nominal_rate_bd;
    length_mm_ = state.length_mm;
    rows_ = state.rows;
    Recheck();
    if (!sameRows) {
        endResetModel();
    } else if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

std::vector<std::string_view> BusNodesModel::Forms() const {
    std::vector<std::string_view> forms;
    for (const Row& row : rows_) {
        forms.push_back(row.form);
    }
    return forms;
}

// The folder is where the bus file will lie, and the paths are written as seen from there. paths
// runs alongside the nodes, with an empty entry for a node without a source.
std::string BusNodesModel::BusFileText(const std::filesystem::path& folder) const {
    const std::filesystem::path into = folder.lexically_normal();
    std::vector<std::string> paths;
    for (const Row& row : rows_) {
        if (!row.source) {
            paths.emplace_back();
            continue;
        }
        const IpDetailsSource& source = *row.source;
        // The source keeps the clock and timing as they were read, so an edit of either throws
        // here; an edited name, ppm or delay does not.
        if (row.node.clock_hz != source.clock_hz || row.node.timing != source.timing) {
            throw InvalidArgument(
                "Node \"" + ShownText(row.node.name) +
                "\" has a clock or timing of its own now, but its controller, " +
                ShownText(row.node.controller->name) +
                ", comes from its ip -details file, which gives another: choose a controller of "
                "the table for it, or give it its file's again.");
        }
        // For a bus saved in /a/c, x.txt from /a/b becomes ../b/x.txt. This works on the text of
        // the paths without looking at the disk; where no relative path exists, the full one
        // stays.
        const std::filesystem::path from = source.folder.lexically_normal();
        paths.push_back(from == into ? source.path
                                     : (from / source.path)
                                           .lexically_normal()
                                           .lexically_proximate(into)
                                           .generic_string());
    }
    return files::WriteBusToml(Bus(), Forms(), paths);
}

// Where TableRowFor finds a controller, the node uses that and its file is forgotten. Otherwise
// the source shares ownership of the limits, so they last as long as a copy of the row does, undo
// snapshots included.
BusNodesModel::Row IpDetailsRow(engine::BusNode node,
                                std::shared_ptr<const engine::ControllerLimits> limits,
                                std::filesystem::path folder, std::string path) {
    if (const engine::ControllerLimits* row = files::TableRowFor(node)) {
        node.controller = row;
        return {std::move(node), "tq_ns"};
    }
    BusNodesModel::IpDetailsSource source{.limits = std::move(limits),
                                          .folder = std::move(folder),
                                          .path = std::move(path),
                                          .clock_hz = node.clock_hz,
                                          .timing = node.timing};
    return {std::move(node), "tq_ns", std::move(source)};
}

// Every row was checked as it was taken, so the bus is within the check's bounds.
void BusNodesModel::Recheck() {
    // bus_ comes first because the check reads it, and ReportChanged last because listeners read
    // both.
    bus_ = BusOf(nominal_rate_bd_, length_mm_, rows_);
    report_ = engine::CheckBus(bus_);
    emit ReportChanged();
}

} // namespace vq::ui
