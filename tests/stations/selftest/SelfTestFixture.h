#pragma once
// The self-test routines' tests run in a working directory of their own with a "Data" folder
// (the report and the driver error log go there), on the defaults of the test settings, with
// the status lines and the shared test state fresh.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "app/shared/TestSettings.h"
#include "stations/selftest/SelfTestReport.h"
#include "stations/selftest/TestThresholds.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

class SelfTestFixture : public ::testing::Test {
  protected:
    SelfTestFixture() : cwd_(dir_.path()) {
        dir_.write("Data/.keep", "");
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        SetDefaultTestThresholds();
        ClearStatusLines(true);
    }
    ~SelfTestFixture() override { CloseSelfTestReport(); }

    // The file's bytes, or "" when there is none.
    std::string file(const std::string& name) const { return dir_.read(name); }
    std::string report() const { return file(kSelfTestReportPath); }
    std::vector<std::string> reportLines() const {
        std::istringstream in(report());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> errorLogMessages() const {
        std::istringstream in(file("Data/DriverErrorLog.txt"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            const auto dash = line.find(" -  ");
            if (dash != std::string::npos) out.push_back(line.substr(dash + 4));
        }
        return out;
    }
    std::string line(int n) const { return g_statusLines.get(n); }

    tbtest::TempDir dir_;

  private:
    tbtest::CwdGuard cwd_;
};
