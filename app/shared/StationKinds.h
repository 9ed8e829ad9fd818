#pragma once
// What a station type code (the type a device's descriptor gives its station) means to each place
// of the application that asks. The places draw their lines differently (Show Info names every
// type of the Corrin page Corrin, the station chooser only some of them), so every question has
// its own table in StationKinds.cpp: a new station type is added there, to each table that should
// know it, and nowhere else.
#include <optional>
#include <string>

// The station chooser's model name of a device of a class (0 IMU, 3 VSDP; every other class
// "Unknown") with that station type; "Unknown" for a type the class does not name.
std::string ModelNameForType(int deviceClass, int stationType);

// The name Show Info gives an IMU's station type, and whether the tool supports that type.
struct StationTypeName {
    const char* name;
    bool supported;
};
StationTypeName NameOfStationType(int stationType);

// Show Info counts an IMU of this type's URMs and joysticks instead of reading its temperature.
bool IsTrackerForShowInfo(int stationType);

// The page a chosen device gets and the family flag that page's tests go by.
enum class StationPageKind { None, Camera, Imu, Corrin, Brindle, Strixel };
enum class StationFamily { None, Tb2, Tb3, Tb2Pro, Corrin, Brindle };
struct StationPageChoice {
    StationPageKind page = StationPageKind::None;
    StationFamily family = StationFamily::None;
    bool operator==(const StationPageChoice&) const = default;
};
// The page and family of an IMU of this type; none for a type without a page.
StationPageChoice StationPageOfImuType(int stationType);

// The self-test report warns of an unsupported type when the station is of such a type and its
// camera's device version is old.
bool IsOlderLumoForSelfTestReport(int stationType);
// The self-test report leaves out the temperature of an IMU of such a type.
bool IsCorrinForSelfTestReport(int stationType);

// The groups of station types that have inertial response limits (app/shared/TestSettings.h).
enum class InertialGroup { Lumo, Tamblin, Corrin, Brindle };
inline constexpr int kInertialGroupCount = 4;
// The group of a station type; none for a type outside every group.
std::optional<InertialGroup> InertialGroupForType(int stationType);
