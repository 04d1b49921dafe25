// The conventions of real units, each from a DICOM file as such a unit writes it,
// through the reading workers, the join and the evaluation (with a stand-in calculator).

#include "convention_fixtures.hpp"
#include "fake_calculator.hpp"
#include "fixture_files.hpp"
#include "tolvan/audit/audit_run.hpp"
#include "tolvan/audit/dicom_values.hpp"

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>

namespace tolvan::audit {
namespace {

using testing::MammogramFixture;
using testing::ReportEventFixture;
using testing::ReportFixture;

struct Audited {
    AuditResult result;
    std::size_t computed = 0;
};

// Audits a folder holding the given images and reports.
Audited auditOf(const std::vector<MammogramFixture>& images, const std::vector<ReportFixture>& reports,
                const Conventions& rules = {})
{
    tolvan::testing::ScratchFolder folder;
    for (std::size_t i = 0; i < images.size(); ++i) {
        testing::writeMammogram(folder.path() / ("image" + std::to_string(i) + ".dcm"), images[i]);
    }
    for (std::size_t i = 0; i < reports.size(); ++i) {
        testing::writeDoseReport(folder.path() / ("report" + std::to_string(i) + ".dcm"), reports[i]);
    }
    tolvan::testing::ScratchFolder cache;
    testing::FakeCalculator calculator;
    AuditSettings settings;
    settings.rules = rules;
    settings.reading.workers = 2;
    Audited audited;
    audited.result = auditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
    audited.computed = calculator.computed;
    return audited;
}

AuditRow onlyRow(const Audited& audited)
{
    EXPECT_EQ(audited.result.rows.size(), 1u);
    return audited.result.rows.empty() ? AuditRow{} : audited.result.rows.front();
}

MammogramFixture makeImage(const std::function<void(MammogramFixture&)>& change = {})
{
    MammogramFixture image;
    if (change)
        change(image);
    return image;
}

ReportFixture makeReport(const std::function<void(ReportEventFixture&)>& change = {})
{
    ReportFixture report;
    if (change)
        change(report.events.front());
    return report;
}

TEST(Conventions, OrganDoseInDecigrayAndReportAgdInMilligray)
{
    const AuditRow image = onlyRow(auditOf({makeImage([](auto& i) { i.organDoseDGy = 0.0123; })}, {}));
    EXPECT_NEAR(*image.unitAgdMGy, 1.23, 1e-9);
    EXPECT_EQ(image.unitAgdSource, "image: OrganDose (dGy)");
    const AuditRow report = onlyRow(auditOf({}, {makeReport([](auto& e) { e.agdMGy = 1.23; })}));
    EXPECT_NEAR(*report.unitAgdMGy, 1.23, 1e-9);
    EXPECT_EQ(report.unitAgdSource, "report: Average Glandular Dose");
}

TEST(Conventions, GlandularityFromTheCommentTheTableOrTheOption)
{
    struct Case {
        std::string comment;
        double thicknessMm;
        std::optional<int> option;
        int expected;
        std::string origin;
    } cases[] = {
        {"80 %", 53, {}, 80, "recorded (CommentsOnRadiationDose)"},
        {"Glandularity: 35%", 53, {}, 35, "recorded (CommentsOnRadiationDose)"},
        {"", 53, {}, 29, "typical for the thickness"},
        {"", 49, {}, 35, "typical for the thickness"},  // 41 + (29 - 41) * 4 / 8
        {"", 15, {}, 97, "typical for the thickness, nearest row (outside 21-103 mm)"},
        {"", 108, {}, 3, "typical for the thickness, nearest row (outside 21-103 mm)"},
        // A share of dense tissue is listed, not taken for the glandularity.
        {"Percent Fibroglandular Tissue 12 %", 53, {}, 29, "typical for the thickness"},
        {"80 %", 53, 50, 50, "--glandular"},
    };
    for (const Case& c : cases) {
        Conventions rules;
        rules.glandularPercent = c.option;
        const AuditRow row = onlyRow(auditOf({makeImage([&](auto& i) {
                                                 i.comment = c.comment;
                                                 i.thicknessMm = c.thicknessMm;
                                             })},
                                             {}, rules));
        EXPECT_EQ(row.glandularPercent, c.expected) << c.comment << " " << c.thicknessMm;
        EXPECT_EQ(row.glandularOrigin, c.origin) << c.comment << " " << c.thicknessMm;
        EXPECT_EQ(row.key->glandularPercent, c.expected);
    }
    const AuditRow listed =
        onlyRow(auditOf({makeImage([](auto& i) { i.comment = "Percent Fibroglandular Tissue 12 %"; })}, {}));
    EXPECT_EQ(listed.percentFibroglandular, 12.0);
    const AuditRow fromReport = onlyRow(auditOf({}, {makeReport([](auto& e) { e.percentFibroglandular = 18; })}));
    EXPECT_EQ(fromReport.percentFibroglandular, 18.0);
    EXPECT_EQ(fromReport.glandularOrigin, "typical for the thickness");
    Conventions asked;
    asked.useFibroglandularShare = true;
    const AuditRow used = onlyRow(auditOf({}, {makeReport([](auto& e) { e.percentFibroglandular = 18; })}, asked));
    EXPECT_EQ(used.glandularPercent, 18);
    EXPECT_EQ(used.glandularOrigin, "Percent Fibroglandular Tissue (--use-fibroglandular-share)");
}

TEST(Conventions, TypicalFilterThicknessWhenOnlyTheMaterialIsRecorded)
{
    struct Case {
        std::string target, filter;
        double expectedMm;
    } cases[] = {{"MOLYBDENUM", "MOLYBDENUM", 0.030},
                 {"MOLYBDENUM", "RHODIUM", 0.025},
                 {"TUNGSTEN", "RHODIUM", 0.050},
                 {"TUNGSTEN", "SILVER", 0.050},
                 {"TUNGSTEN", "ALUMINUM", 0.7}};
    for (const Case& c : cases) {
        const AuditRow row = onlyRow(auditOf({makeImage([&](auto& i) {
                                                 i.target = c.target;
                                                 i.filters = {{c.filter, {}, {}}};
                                             })},
                                             {}));
        EXPECT_TRUE(row.filterAssumed) << c.filter;
        ASSERT_TRUE(row.key) << row.status;  // silver is in scope
        EXPECT_EQ(row.key->filters.at(0).first, c.filter);
        EXPECT_DOUBLE_EQ(row.key->filters.at(0).second, c.expectedMm) << c.target << " " << c.filter;
    }
    Conventions rules;
    rules.rhodiumOnTungstenMm = 0.06;
    const AuditRow set = onlyRow(auditOf({makeImage([](auto& i) { i.filters = {{"RHODIUM", {}, {}}}; })}, {}, rules));
    EXPECT_DOUBLE_EQ(set.key->filters.at(0).second, 0.06);
    const AuditRow recorded = onlyRow(auditOf({makeImage()}, {}));
    EXPECT_FALSE(recorded.filterAssumed);
    EXPECT_EQ(recorded.filters, "RHODIUM 0.05 mm");
}

TEST(Conventions, EntranceExposureAtTheBreastReferencePointIsCorrectedToTheUpperSurface)
{
    // With d_RP: K = K_RP (d_RP / (d_RP + 42 - T))^2.
    const AuditRow withDistance = onlyRow(auditOf({}, {makeReport([](auto& e) {
                                                      e.entranceExposureMGy = 4.0;
                                                      e.thicknessMm = 60;
                                                      e.sourceToReferenceMm = 588;
                                                  })}));
    EXPECT_NEAR(*withDistance.kermaUsedMGy, 4.0 * std::pow(588.0 / (588 + 42 - 60), 2), 1e-9);
    EXPECT_DOUBLE_EQ(*withDistance.kermaRecordedMGy, 4.0);
    EXPECT_NE(withDistance.kermaSource.find("by d_RP"), std::string::npos);
    // Without: K = K_RP ((SID - g - 42) / (SID - g - T))^2, g the assumed gap (no image).
    const AuditRow withSid = onlyRow(auditOf({}, {makeReport([](auto& e) {
                                                 e.entranceExposureMGy = 4.0;
                                                 e.thicknessMm = 30;
                                                 e.sidMm = 700;
                                             })}));
    EXPECT_NEAR(*withSid.kermaUsedMGy, 4.0 * std::pow((700.0 - 20 - 42) / (700.0 - 20 - 30), 2), 1e-9);
    EXPECT_EQ(withSid.gapOrigin, "assumed");
    // The same event with its image: the gap is SID - DistanceSourceToPatient, and the report's kerma is used.
    const AuditRow joined = onlyRow(auditOf({makeImage([](auto& i) {
                                                i.sidMm = 700;
                                                i.sourceToPatientMm = 685;
                                                i.thicknessMm = 30;
                                            })},
                                            {makeReport([](auto& e) {
                                                e.entranceExposureMGy = 4.0;
                                                e.thicknessMm = 30;
                                                e.sidMm = 700;
                                            })}));
    EXPECT_EQ(joined.gapOrigin, "recorded");
    EXPECT_NEAR(*joined.kermaUsedMGy, 4.0 * std::pow((700.0 - 15 - 42) / (700.0 - 15 - 30), 2), 1e-9);
    EXPECT_EQ(joined.kermaSource.rfind("report: Entrance Exposure at RP", 0), 0u);
    EXPECT_EQ(joined.matchedBy, "event UID");
    // As text instead of the code.
    const AuditRow asText = onlyRow(auditOf({}, {makeReport([](auto& e) {
                                                e.referencePointCode = "";
                                                e.referencePointText = "Entrance exposure to a 4.2 cm breast thickness";
                                            })}));
    EXPECT_TRUE(asText.key) << asText.status;
    // An unknown reference point: a status, not a guess.
    const AuditRow unknown = onlyRow(auditOf({}, {makeReport([](auto& e) {
                                                 e.referencePointCode = "";
                                                 e.referencePointText = "Tube output at 1 m";
                                             })}));
    EXPECT_EQ(unknown.status, "unknown reference point: Tube output at 1 m");
    EXPECT_FALSE(unknown.kermaUsedMGy);
    EXPECT_TRUE(unknown.unitAgdMGy);
}

TEST(Conventions, EntranceDoseIsTheIncidentAirKermaUnlessDeclaredOtherwise)
{
    const AuditRow plain = onlyRow(auditOf({makeImage([](auto& i) { i.entranceDoseMGy = 5.5; })}, {}));
    EXPECT_DOUBLE_EQ(*plain.kermaUsedMGy, 5.5);
    EXPECT_EQ(plain.kermaSource, "image: EntranceDoseInmGy (incident air kerma at the upper surface; no backscatter)");
    Conventions declared;
    declared.entranceDoseAt42mm = true;
    const AuditRow at42 = onlyRow(auditOf({makeImage([](auto& i) {
                                              i.entranceDoseMGy = 5.5;
                                              i.thicknessMm = 60;
                                          })},
                                          {}, declared));
    EXPECT_NEAR(*at42.kermaUsedMGy, 5.5 * std::pow((650.0 - 20 - 42) / (650.0 - 20 - 60), 2), 1e-9);
    EXPECT_DOUBLE_EQ(*at42.systemAgdMGy, *at42.kermaUsedMGy * testing::FakeCalculator::factorFor(*at42.key));
}

TEST(Conventions, ThicknessRoundedToWholeMillimetres)
{
    for (const auto& [recorded, used] : {std::pair{45.4, 45}, std::pair{45.5, 46}, std::pair{52.96, 53}}) {
        const double recordedMm = recorded;  // clang 14 cannot capture a structured binding (P1091)
        const AuditRow row = onlyRow(auditOf({makeImage([&](auto& i) { i.thicknessMm = recordedMm; })}, {}));
        EXPECT_DOUBLE_EQ(*row.thicknessRecordedMm, recorded);
        EXPECT_EQ(row.thicknessUsedMm, used);
        EXPECT_EQ(row.key->thicknessMm, used);
    }
}

TEST(Conventions, StatusesOfWhatIsNotComputed)
{
    struct Case {
        std::function<void(MammogramFixture&)> change;
        std::string status;
    } cases[] = {
        {[](auto& i) { i.entranceDoseMGy = 0; }, "zero kerma: not computed (scout or test exposure)"},
        {[](auto& i) { i.organDoseDGy = 0; }, "zero dose: not computed (scout or test exposure)"},
        {[](auto& i) { i.target = "SILVER"; }, "beam not modelled: silver target"},
        {[](auto& i) { i.target = "COPPER"; }, "beam not modelled: copper target"},
        {[](auto& i) {
             i.filters = {{"NIOBIUM", 0.1, 0.1}};
         },
         "beam not modelled: niobium filter"},
        {[](auto& i) { i.thicknessMm = 128; }, "thickness outside the engine's range (9-110 mm): 128 mm"},
        {[](auto& i) {
             i.kv.reset();
             i.entranceDoseMGy.reset();
         },
         "missing: KVP, EntranceDoseInmGy"},
        {[](auto& i) { i.sopClass = "1.2.840.10008.5.1.4.1.1.13.1.3"; },
         "not modelled: the sweep is not recorded and the units' table has no Acme Imaging Mammo 1"},
    };
    for (const Case& c : cases) {
        const AuditRow row = onlyRow(auditOf({makeImage(c.change)}, {}));
        EXPECT_EQ(row.status, c.status);
        EXPECT_FALSE(row.systemAgdMGy) << c.status;
        if (c.status.find("zero dose") == std::string::npos && c.status.find("missing") == std::string::npos) {
            EXPECT_TRUE(row.unitAgdMGy) << "the unit's dose is still listed: " << c.status;
        }
    }
    const AuditRow rotational = onlyRow(auditOf({}, {makeReport([](auto& e) { e.rotational = true; })}));
    EXPECT_EQ(rotational.status,
              "not modelled: the sweep is not recorded and the units' table has no Acme Imaging Mammo 1");
    EXPECT_TRUE(rotational.unitAgdMGy);
}

TEST(Conventions, OneExposureOneRow)
{
    // For presentation, for processing and the report's event: one row, the report's values.
    MammogramFixture presentation = makeImage([](auto& i) { i.organDoseDGy = 0.011; });
    MammogramFixture processing = makeImage([](auto& i) {
        i.sop += ".2";
        i.sopClass = "1.2.840.10008.5.1.4.1.1.1.2.1";
        i.intent = "FOR PROCESSING";
    });
    const Audited byUid = auditOf({presentation, processing}, {makeReport([](auto& e) { e.agdMGy = 1.3; })});
    const AuditRow row = onlyRow(byUid);
    EXPECT_EQ(row.matchedBy, "event UID");
    EXPECT_DOUBLE_EQ(*row.unitAgdMGy, 1.3);
    EXPECT_EQ(row.laterality, "L");
    EXPECT_EQ(row.view, "CC");
    // Without event UIDs: by device, time, laterality and view, flagged.
    presentation.eventUid = processing.eventUid = "";
    const AuditRow fallback =
        onlyRow(auditOf({presentation, processing}, {makeReport([](auto& e) { e.eventUid = ""; })}));
    EXPECT_EQ(fallback.matchedBy, "device, time, laterality, view");
    // Other exposures stay rows of their own, and equal exposures are computed once.
    MammogramFixture other = makeImage([](auto& i) {
        i.sop += ".3";
        i.eventUid += ".3";
        i.laterality = "R";
    });
    const Audited two = auditOf({presentation, other}, {});
    EXPECT_EQ(two.result.rows.size(), 2u);
    // One exposure: its beam matched to the recorded HVL and as modelled, each computed once.
    EXPECT_EQ(two.result.distinctExposures, 2u);
    EXPECT_EQ(two.computed, 2u);
}

TEST(Conventions, LateralityCodedWithSrtOrSct)
{
    for (const char* scheme : {"SRT", "SCT"}) {
        const AuditRow row = onlyRow(auditOf({}, {makeReport([&](auto& e) {
                                                 e.lateralityScheme = scheme;
                                                 e.laterality = "R";
                                             })}));
        EXPECT_EQ(row.laterality, "R") << scheme;
        EXPECT_EQ(row.view, "CC");
        EXPECT_EQ(row.target, "TUNGSTEN");
        EXPECT_EQ(row.filters, "RHODIUM 0.05 mm");
    }
}

TEST(Conventions, AccumulatedDosePerBreastBesideTheReportsValue)
{
    ReportFixture report = makeReport();
    report.events.push_back(report.events.front());
    report.events.back().eventUid += ".2";
    report.events.back().viewCode = "R-10226";
    report.events.back().agdMGy = 1.5;
    report.accumulated = {{"L", 2.75}};
    const Audited audited = auditOf({}, {report});
    ASSERT_EQ(audited.result.accumulated.size(), 1u);
    const AccumulatedRow& sum = audited.result.accumulated.front();
    EXPECT_EQ(sum.laterality, "L");
    EXPECT_EQ(sum.events, 2u);
    EXPECT_NEAR(sum.unitAgdMGy, 2.75, 1e-9);
    EXPECT_DOUBLE_EQ(*sum.reportAccumulatedMGy, 2.75);
}

// The folder of one convention's fixture, audited with the stand-in calculator.
AuditResult auditConvention(const testing::ConventionFixture& fixture,
                            const CalculationAbilities& abilities = doseLibraryAbilities())
{
    tolvan::testing::ScratchFolder folder, cache;
    testing::writeConventionFolder(fixture, folder.path() / fixture.name);
    testing::FakeCalculator calculator;
    calculator.offered = abilities;
    const Conventions rules;
    AuditSettings settings;
    settings.rules = rules;
    settings.rules.oneProjectionUnits = {"Eon Health"};
    settings.rules.sweepOfUnit = [](const std::string& manufacturer, const std::string& model) {
        return manufacturer == "Hologic" && model == "Selenia Dimensions"
            ? std::optional<UnitSweep>(UnitSweep{15, 30, "the test's table"})
            : std::nullopt;
    };
    settings.reading.workers = 2;
    return auditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
}

const testing::ConventionFixture& fixture(const std::string& name)
{
    for (const auto& f : testing::conventionFixtures()) {
        if (f.name == name)
            return f;
    }
    throw std::invalid_argument(name);
}

std::vector<AuditRow> rowsOf(const AuditResult& result, const std::function<bool(const AuditRow&)>& which)
{
    std::vector<AuditRow> rows;
    std::copy_if(result.rows.begin(), result.rows.end(), std::back_inserter(rows), which);
    return rows;
}

TEST(Conventions, EveryConventionsFolderGivesItsManifestsRows)
{
    for (const auto& fixture : testing::conventionFixtures()) {
        std::map<std::string, int> statuses;
        for (const AuditRow& row : auditConvention(fixture).rows)
            ++statuses[statusKindName(row.outcome)];
        EXPECT_EQ(statuses, fixture.statuses) << fixture.name;
    }
}

TEST(Conventions, TheAccumulatedDoseMeetsItsEventsWhateverItsLateralityCoding)
{
    // Three women, their accumulated doses coded by the breast (T-04020 / T-04030, "Right
    // breast"), by the side in SRT and in SCT: one row per breast per exam, with its events.
    const AuditResult result = auditConvention(fixture("reference-point"));
    ASSERT_EQ(result.accumulated.size(), 6u);
    for (const AccumulatedRow& sum : result.accumulated) {
        EXPECT_TRUE(sum.laterality == "R" || sum.laterality == "L") << sum.laterality;
        EXPECT_EQ(sum.events, 2u);
        ASSERT_TRUE(sum.reportAccumulatedMGy) << sum.examHash << " " << sum.laterality;
        EXPECT_NEAR(sum.unitAgdMGy, *sum.reportAccumulatedMGy, 1e-4);
    }
    for (const auto& [code, meaning, side] : {std::tuple{"T-04030", "Left breast", "L"},
                                              {"73056007", "Right breast", "R"},
                                              {"", "LEFT BREAST", "L"},
                                              {"G-A102", "Both", "B"},
                                              {"63762007", "Both breasts", "B"},
                                              {"", "Right", "R"}}) {
        EXPECT_EQ(lateralityName(code, meaning), side) << code << " " << meaning;
    }
}

TEST(Conventions, KermaAtTheSurfaceOfThePatientNeedsNoSid)
{
    const AuditResult result = auditConvention(fixture("surface-reference-point"));
    for (const AuditRow& row : result.rows) {
        ASSERT_TRUE(row.key) << row.status;
        // Already at the upper surface: no inverse-square correction; SID = d_RP + T + gap.
        EXPECT_DOUBLE_EQ(*row.kermaUsedMGy, *row.kermaRecordedMGy);
        EXPECT_EQ(row.key->sidMm, 650);
        EXPECT_EQ(row.gapOrigin, "assumed");
        EXPECT_NE(row.kermaSource.find("at the surface of the patient"), std::string::npos);
        EXPECT_NE(row.note.find("SID 650 mm = d_RP + thickness + assumed gap"), std::string::npos);
    }
}

TEST(Conventions, PulsesAndFilterContainersAreCombined)
{
    const AuditResult result = auditConvention(fixture("pulses-and-filters"));
    ASSERT_EQ(result.rows.size(), 4u);
    std::map<double, AuditRow> byThickness;
    for (const AuditRow& row : result.rows)
        byThickness[*row.thicknessRecordedMm] = row;
    // 24 kV x 3 parts and 25 kV x 1 of the loading (tube current x pulse width): the pulses
    // with their shares, and their mean for the key's voltage.
    EXPECT_DOUBLE_EQ(byThickness[32].key->kv, 24.3);
    EXPECT_EQ(byThickness[32].key->pulses, (std::vector<std::pair<double, double>>{{24, 0.75}, {25, 0.25}}));
    EXPECT_NE(byThickness[32].note.find("2 pulses (24, 25 kV), weighted by tube current x pulse width"),
              std::string::npos);
    EXPECT_EQ(byThickness[45].filters, "MOLYBDENUM 0.03 mm (2 containers, those without a thickness left out)");
    EXPECT_FALSE(byThickness[45].filterAssumed);
    EXPECT_EQ(byThickness[53].filters, "RHODIUM 0.025 mm; BERYLLIUM (the tube's window, as modelled)");
    EXPECT_EQ(byThickness[53].key->filters, (std::vector<std::pair<std::string, double>>{{"RHODIUM", 0.025}}));
    EXPECT_EQ(byThickness[60].filters, "MOLYBDENUM 0.03 mm (assumed)");
    EXPECT_TRUE(byThickness[60].filterAssumed);
    // A dose library that takes one voltage gets the pulses' mean, and the row says so.
    CalculationAbilities oneVoltage = doseLibraryAbilities();
    oneVoltage.pulses = false;
    const AuditResult mean = auditConvention(fixture("pulses-and-filters"), oneVoltage);
    const auto thinnest = rowsOf(mean, [](const AuditRow& r) { return *r.thicknessRecordedMm == 32; });
    EXPECT_TRUE(thinnest.at(0).key->pulses.empty());
    EXPECT_DOUBLE_EQ(thinnest.at(0).key->kv, 24.3);
    EXPECT_NE(thinnest.at(0).note.find("the mean of 2 pulses (24, 25 kV) weighted by tube current x pulse width"),
              std::string::npos);
}

TEST(Conventions, TheSweepFromTheReportTheImageOrTheUnitsTable)
{
    const AuditResult combo = auditConvention(fixture("combo-and-synthesized"));
    // The 2D exposure and the sweep of one compression stay two rows; the synthesized 2D
    // image is a row of its own, outside the breast's sum.
    for (const AuditRow& row : rowsOf(combo, [](const AuditRow& r) { return r.eventType == "tomosynthesis"; })) {
        EXPECT_EQ(row.projections, 11);
        EXPECT_EQ(row.sweepDeg, 25.0);
        EXPECT_EQ(row.sweepOrigin, "recorded: Positioner Primary Angle to End Angle, Number of Pulses");
        EXPECT_EQ(row.matchedBy, "device, time, laterality, view");
        EXPECT_EQ(row.key->projections, 11);
    }
    for (const AccumulatedRow& sum : combo.accumulated) {
        EXPECT_EQ(sum.events, 2u) << "the 2D exposure and the sweep, not the synthesized image";
        EXPECT_EQ(sum.eventsComputed, 2u);
    }
    const AuditResult table = auditConvention(fixture("units-table"));
    const auto hologic = rowsOf(table, [](const AuditRow& r) { return r.device.rfind("Hologic", 0) == 0; });
    ASSERT_EQ(hologic.size(), 1u);
    EXPECT_EQ(hologic.front().sweepOrigin, "units' table: the test's table");
    EXPECT_EQ(hologic.front().projections, 15);
    // Positioner Primary Angle alone is the view angle, never the sweep.
    const auto eon = rowsOf(table, [](const AuditRow& r) { return r.device.rfind("Eon", 0) == 0; });
    EXPECT_EQ(eon.front().status,
              "not modelled: the sweep is not recorded and the units' table has no Eon Health Vista");

    // One pulse per projection with its loading: the sweep's shares; equal loadings give none.
    for (const double last : {200.0, 100.0}) {
        const AuditRow swept = onlyRow(auditOf({}, {makeReport([&](auto& e) {
                                                   e.rotational = true;
                                                   e.primaryAngleDeg = -10;
                                                   e.endAngleDeg = 10;
                                                   e.numberOfPulses = 3;
                                                   e.pulses = {{29, 100, 50}, {29, 100, 50}, {29, 100, last / 2}};
                                               })}));
        ASSERT_TRUE(swept.key) << swept.status;
        EXPECT_EQ(swept.key->projections, 3);
        const std::vector<double> shares = last == 200 ? std::vector<double>{0.25, 0.25, 0.5} : std::vector<double>{};
        EXPECT_EQ(swept.key->projectionShares, shares);
    }

    // One projection's kerma and AGD: the sweep's are N times them.
    const AuditRow one = auditConvention(fixture("one-projection-dose")).rows.at(0);
    EXPECT_EQ(one.projections, 16);  // 30 deg in steps of 2 deg
    EXPECT_EQ(one.sweepOrigin, "recorded: Primary Positioner Scan Arc, scan arc / increment + 1");
    EXPECT_NEAR(*one.kermaUsedMGy, 0.3 * 16, 1e-12);
    EXPECT_NEAR(*one.unitAgdMGy, 0.09 * 16, 1e-12);
}

TEST(Conventions, WhatTheDoseLibraryComputesDecidesTheStatus)
{
    // The same exposures with a dose library that has sweeps and an angled tube.
    testing::FakeCalculator calculator;
    calculator.offered.sweeps = calculator.offered.angledTube = calculator.offered.hvlMatching = true;
    calculator.offered.hvlMatchingInScenes = true;
    tolvan::testing::ScratchFolder folder, cache;
    testing::writeConventionFolder(fixture("stereo-biopsy"), folder.path() / "stereo");
    testing::writeConventionFolder(fixture("combo-and-synthesized"), folder.path() / "combo");
    AuditSettings settings;
    settings.reading.workers = 2;
    const AuditResult result =
        auditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
    std::map<std::string, int> statuses;
    for (const AuditRow& row : result.rows) {
        ++statuses[statusKindName(row.outcome)];
        if (row.outcome != RowStatus::Computed)
            continue;
        ASSERT_TRUE(row.modelledKey) << "matched to the recorded HVL, the modelled beam beside";
        EXPECT_EQ(row.key->matchHvlMm, *row.hvlRecordedMm);
        EXPECT_EQ(row.modelledKey->matchHvlMm, 0.0);
        EXPECT_TRUE(row.ratioModelled);
    }
    EXPECT_EQ(statuses, (std::map<std::string, int>{{"computed", 7}, {"no exposure of its own", 2}}));
    const auto angled = rowsOf(result, [](const AuditRow& r) { return r.tubeAngleDeg.has_value(); });
    ASSERT_EQ(angled.size(), 2u);
    EXPECT_EQ(std::fabs(angled.front().key->tubeAngleDeg), 15.0);

    // The dose library's scene is matched to the recorded HVL as the slab is, the modelled
    // beam beside; a library whose scene could not be matched computes the modelled beam, and
    // says so.
    for (const bool matchedInScenes : {true, false}) {
        CalculationAbilities abilities = doseLibraryAbilities();
        abilities.hvlMatchingInScenes = matchedInScenes;
        const AuditResult library = auditConvention(fixture("stereo-biopsy"), abilities);
        const auto angledRows = rowsOf(library, [](const AuditRow& r) { return r.tubeAngleDeg.has_value(); });
        ASSERT_EQ(angledRows.size(), 2u);
        for (const AuditRow& row : angledRows) {
            EXPECT_EQ(row.modelledKey.has_value(), matchedInScenes);
            EXPECT_EQ(row.key->matchHvlMm, matchedInScenes ? *row.hvlRecordedMm : 0.0);
            EXPECT_EQ(row.note.find("the breast scene's spectrum is not matched to the recorded HVL") ==
                          std::string::npos,
                      matchedInScenes);
        }
    }
}

TEST(Conventions, ASweepTakesItsPulsesAndTheRecordedHvlAsA2DExposureDoes)
{
    // A rotational event recorded per pulse at two voltages, with the unit's HVL: the sweep's
    // key holds the pulses and their shares of the loading and the HVL to match, the modelled
    // beam beside; a library whose scene took one voltage would get the pulses' mean.
    tolvan::testing::ScratchFolder folder;
    ReportFixture report;
    ReportEventFixture& sweep = report.events.front();
    sweep.rotational = true;
    sweep.primaryAngleDeg = -7.5;
    sweep.endAngleDeg = 7.5;
    sweep.numberOfPulses = 15;
    sweep.pulses = {{29, 100, 300}, {30, 100, 100}};
    sweep.hvlMm = 0.55;
    testing::writeDoseReport(folder.path() / "report.dcm", report);
    for (const bool pulsesInScenes : {true, false}) {
        SCOPED_TRACE(pulsesInScenes ? "the dose library's scene" : "a scene of one voltage");
        testing::FakeCalculator calculator;  // the dose library's abilities
        if (!pulsesInScenes)
            calculator.offered.pulsesInScenes = false;
        tolvan::testing::ScratchFolder cache;
        AuditSettings settings;
        settings.reading.workers = 1;
        const AuditResult result =
            auditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
        ASSERT_EQ(result.rows.size(), 1u);
        const AuditRow& row = result.rows.front();
        ASSERT_TRUE(row.key) << row.status;
        EXPECT_EQ(row.key->projections, 15);
        EXPECT_DOUBLE_EQ(row.key->kv, 29.3);  // 29 kV x 3 parts and 30 kV x 1: 29.25 to the key's 0.1 kV
        using Pulses = std::vector<std::pair<double, double>>;
        const Pulses recorded{{29, 0.75}, {30, 0.25}};
        EXPECT_EQ(row.key->pulses, pulsesInScenes ? recorded : Pulses());
        EXPECT_EQ(row.key->matchHvlMm, 0.55);
        ASSERT_TRUE(row.modelledKey);
        EXPECT_EQ(row.modelledKey->pulses, row.key->pulses);
        EXPECT_EQ(row.modelledKey->matchHvlMm, 0.0);
    }
}

TEST(Conventions, ExposuresNotOfABreastAndThinBreasts)
{
    const AuditResult qc = auditConvention(fixture("not-of-a-breast"));
    std::vector<std::string> statuses;
    for (const AuditRow& row : qc.rows) {
        statuses.push_back(row.status);
        EXPECT_TRUE(row.kermaRecordedMGy) << "listed with its dose";
    }
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"not of a breast (QualityControlImage YES): not computed",
                                        "not of a breast (no compression force, thickness 0 mm): not computed",
                                        "not of a breast (phantom: QC PMMA 45 mm): not computed"}));
    EXPECT_TRUE(qc.accumulated.empty()) << "kept out of the patients' figures";
    const AuditResult thin = auditConvention(fixture("thin-breasts"));
    std::map<int, int> shells;
    for (const AuditRow& row : thin.rows)
        shells[row.key->thicknessMm] = row.key->shellMm;
    EXPECT_EQ(shells, (std::map<int, int>{{14, 2}, {17, 3}}));
    EXPECT_NE(thin.rows.front().note.find("thin breast"), std::string::npos);
}

TEST(Conventions, AContrastEnhancedPairIsSummedPerBreastAndMarked)
{
    const AuditResult result = auditConvention(fixture("contrast-enhanced-pair"));
    ASSERT_EQ(result.accumulated.size(), 1u);
    const AccumulatedRow& breast = result.accumulated.front();
    EXPECT_TRUE(breast.contrastEnhanced);
    EXPECT_EQ(breast.events, 2u);
    EXPECT_NEAR(breast.unitAgdMGy, *breast.reportAccumulatedMGy, 1e-4);
    for (const AuditRow& row : result.rows) {
        EXPECT_TRUE(row.contrastEnhanced);
        EXPECT_NE(row.note.find(*row.kv >= 40 ? "contrast-enhanced pair: high energy" : "pair: low energy"),
                  std::string::npos);
    }
    // Two exposures of one breast at ordinary voltages are no pair.
    for (const AccumulatedRow& sum : auditConvention(fixture("reference-point")).accumulated)
        EXPECT_FALSE(sum.contrastEnhanced);
}

}  // namespace
}  // namespace tolvan::audit
