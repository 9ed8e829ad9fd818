/*
 * Maps numeric station types to names, pages and test groups through constant range tables, which
 * one shared lookup scans from the top. The public functions pick a table and decide what a type
 * outside its rows gives. The tables set their ranges independently: type 104 gets the Brindle
 * page but no model name in the chooser, so a new type has to be considered in each of them.
 */
#include "app/shared/StationKinds.h"

#include <span>

namespace {
// Station types first to last, both included.
struct TypeRange {
    int first, last;
    bool holds(int t) const { return t >= first && t <= last; }
};

template <class T>
struct TypeRow {
    TypeRange types;
    T value;
};

// The value of the first row that holds the type.
template <class T>
std::optional<T> lookUp(std::span<const TypeRow<T>> rows, int t) {
    // Rows need no sorting, and Show Info lists 21 before 20; their order would matter only if two
    // ranges overlapped.
    for (const TypeRow<T>& row : rows)
        if (row.types.holds(t)) return row.value;
    return std::nullopt;
}

// The station chooser's model names.
constexpr TypeRow<const char*> kImuModelNames[] = {
    {{7, 7}, "Ardent-10"}, {{20, 21}, "Lumo"},      {{50, 50}, "WV"},        {{51, 51}, "QW"},
    {{54, 54}, "RN3"},     {{55, 55}, "Halden"},    {{56, 58}, "TB2+"},      {{59, 59}, "Tamblin BT"},
    {{60, 61}, "TB2 Pro"}, {{62, 62}, "TB3"},       {{63, 63}, "TB3 Pen"},   {{70, 75}, "Corrin"},
    {{99, 99}, "Corrin"},  {{100, 103}, "Brindle"}, {{129, 129}, "Brindle"}, {{128, 128}, "Mev Quill"},
};
constexpr TypeRow<const char*> kVsdpModelNames[] = {
    {{128, 128}, "Quill"},
    {{130, 130}, "Sliver"},
    {{131, 131}, "TB4"},
};

// Show Info's names.
constexpr TypeRow<StationTypeName> kShowInfoNames[] = {
    {{21, 21}, {"LUMERET", true}},
    {{20, 20}, {"Unsupported Device (Lumo 1)", false}},
    {{62, 62}, {"TAMBLIN 3", true}},
    {{60, 61}, {"TAMBLIN 2", true}},
    {{56, 58}, {"TB2+", true}},
    {{59, 59}, {"Tamblin BT", true}},
    {{70, 99}, {"VT-310 CORRIN", true}},
    {{100, 127}, {"VT-310 BRINDLE", true}},
    {{129, 129}, {"VT-310 BRINDLE", true}},
    {{128, 128}, {"VT-520 QUILL", true}},
    {{55, 55}, {"HALDEN", true}},
};
// Ends at 104 while the Brindle names run on to 127, so type 110 has a name but does not count as
// a tracker.
constexpr TypeRange kShowInfoTrackers{70, 104};

// The IMU stations' pages.
constexpr TypeRow<StationPageChoice> kImuPages[] = {
    {{62, 62}, {StationPageKind::Imu, StationFamily::Tb3}},
    {{21, 21}, {StationPageKind::Imu, StationFamily::Tb3}},
    {{55, 59}, {StationPageKind::Imu, StationFamily::Tb2}},
    {{60, 61}, {StationPageKind::Imu, StationFamily::Tb2Pro}},
    {{70, 99}, {StationPageKind::Corrin, StationFamily::Corrin}},
    {{100, 129}, {StationPageKind::Brindle, StationFamily::Brindle}},
};

// The self-test report's header.
constexpr TypeRange kReportOlderLumos{20, 21};
// Covers the same types as the Corrin page row, which is more than the chooser names: type 80
// counts here but is "Unknown" there.
constexpr TypeRange kReportCorrins{70, 99};

// The inertial response test's groups.
constexpr TypeRow<InertialGroup> kInertialGroups[] = {
    {{20, 21}, InertialGroup::Lumo},
    {{55, 62}, InertialGroup::Tamblin},
    {{70, 99}, InertialGroup::Corrin},
    {{100, 129}, InertialGroup::Brindle},
};
}  // namespace

std::string ModelNameForType(int deviceClass, int t) {
    // Stays empty for classes other than 0 and 3, which therefore give "Unknown" for every type.
    // The class matters even for the same number: 128 is "Mev Quill" in class 0 and "Quill" in
    // class 3.
    std::optional<const char*> name;
    if (deviceClass == 0) name = lookUp<const char*>(kImuModelNames, t);
    if (deviceClass == 3) name = lookUp<const char*>(kVsdpModelNames, t);
    return name.value_or("Unknown");
}

StationTypeName NameOfStationType(int t) {
    // Type 20 has a row of its own with the same false as this fallback, so the flag does not tell
    // whether a row matched.
    return lookUp<StationTypeName>(kShowInfoNames, t).value_or(StationTypeName{"Unsupported Device", false});
}

bool IsTrackerForShowInfo(int t) {
    return kShowInfoTrackers.holds(t);
}

StationPageChoice StationPageOfImuType(int t) {
    // A type between the rows, such as 63, gives a default StationPageChoice.
    return lookUp<StationPageChoice>(kImuPages, t).value_or(StationPageChoice{});
}

bool IsOlderLumoForSelfTestReport(int t) {
    return kReportOlderLumos.holds(t);
}

bool IsCorrinForSelfTestReport(int t) {
    return kReportCorrins.holds(t);
}

std::optional<InertialGroup> InertialGroupForType(int t) {
    // No fallback is put in here: type 63 gives an empty optional, which the caller has to test
    // before using the group.
    return lookUp<InertialGroup>(kInertialGroups, t);
}
