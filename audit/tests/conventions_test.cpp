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

namespace audit {
namespace {

using testing::MammogramFixture;
using testing::ReportEventFixture;
using testing::ReportFixture;

struct Audited {
    AuditResult Result;
    std::size_t Computed = 0;
};

// Audits a folder holding the given images and reports.
Audited AuditOf(const std::vector<MammogramFixture>& images, const std::vector<ReportFixture>& reports,
                const Conventions& rules = {})
{
    tolvan::testing::ScratchFolder folder;
    for (std::size_t i = 0; i < images.size(); ++i) {
        testing::WriteMammogram(folder.path() / ("image" + std::to_string(i) + ".dcm"), images[i]);
    }
    for (std::size_t i = 0; i < reports.size(); ++i) {
        testing::WriteDoseReport(folder.path() / ("report" + std::to_string(i) + ".dcm"), reports[i]);
    }
    tolvan::testing::ScratchFolder cache;
    testing::FakeCalculator calculator;
    AuditSettings settings;
    settings.Rules = rules;
    settings.Reading.Workers = 2;
    Audited audited;
    audited.Result = AuditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
    audited.Computed = calculator.computed;
    return audited;
}

AuditRow OnlyRow(const Audited& audited)
{
    EXPECT_EQ(audited.Result.Rows.size(), 1u);
    return audited.Result.Rows.empty() ? AuditRow{} : audited.Result.Rows.front();
}

MammogramFixture MakeImage(const std::function<void(MammogramFixture&)>& change = {})
{
    MammogramFixture image;
    if (change)
        change(image);
    return image;
}

ReportFixture MakeReport(const std::function<void(ReportEventFixture&)>& change = {})
{
    ReportFixture report;
    if (change)
        change(report.Events.front());
    return report;
}

TEST(Conventions, OrganDoseInDecigrayAndReportAgdInMilligray)
{
    const AuditRow image = OnlyRow(AuditOf({MakeImage([](auto& i) { i.OrganDoseDGy = 0.0123; })}, {}));
    EXPECT_NEAR(*image.UnitAgdMGy, 1.23, 1e-9);
    EXPECT_EQ(image.UnitAgdSource, "image: OrganDose (dGy)");
    const AuditRow report = OnlyRow(AuditOf({}, {MakeReport([](auto& e) { e.AgdMGy = 1.23; })}));
    EXPECT_NEAR(*report.UnitAgdMGy, 1.23, 1e-9);
    EXPECT_EQ(report.UnitAgdSource, "report: Average Glandular Dose");
}

TEST(Conventions, GlandularityFromTheCommentTheTableOrTheOption)
{
    struct Case {
        std::string Comment;
        double ThicknessMm;
        std::optional<int> Option;
        int Expected;
        std::string Origin;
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
        rules.GlandularPercent = c.Option;
        const AuditRow row = OnlyRow(AuditOf({MakeImage([&](auto& i) {
                                                 i.Comment = c.Comment;
                                                 i.ThicknessMm = c.ThicknessMm;
                                             })},
                                             {}, rules));
        EXPECT_EQ(row.GlandularPercent, c.Expected) << c.Comment << " " << c.ThicknessMm;
        EXPECT_EQ(row.GlandularOrigin, c.Origin) << c.Comment << " " << c.ThicknessMm;
        EXPECT_EQ(row.Key->GlandularPercent, c.Expected);
    }
    const AuditRow listed =
        OnlyRow(AuditOf({MakeImage([](auto& i) { i.Comment = "Percent Fibroglandular Tissue 12 %"; })}, {}));
    EXPECT_EQ(listed.PercentFibroglandular, 12.0);
    const AuditRow fromReport = OnlyRow(AuditOf({}, {MakeReport([](auto& e) { e.PercentFibroglandular = 18; })}));
    EXPECT_EQ(fromReport.PercentFibroglandular, 18.0);
    EXPECT_EQ(fromReport.GlandularOrigin, "typical for the thickness");
    Conventions asked;
    asked.UseFibroglandularShare = true;
    const AuditRow used = OnlyRow(AuditOf({}, {MakeReport([](auto& e) { e.PercentFibroglandular = 18; })}, asked));
    EXPECT_EQ(used.GlandularPercent, 18);
    EXPECT_EQ(used.GlandularOrigin, "Percent Fibroglandular Tissue (--use-fibroglandular-share)");
}

TEST(Conventions, TypicalFilterThicknessWhenOnlyTheMaterialIsRecorded)
{
    struct Case {
        std::string Target, Filter;
        double ExpectedMm;
    } cases[] = {{"MOLYBDENUM", "MOLYBDENUM", 0.030},
                 {"MOLYBDENUM", "RHODIUM", 0.025},
                 {"TUNGSTEN", "RHODIUM", 0.050},
                 {"TUNGSTEN", "SILVER", 0.050},
                 {"TUNGSTEN", "ALUMINUM", 0.7}};
    for (const Case& c : cases) {
        const AuditRow row = OnlyRow(AuditOf({MakeImage([&](auto& i) {
                                                 i.Target = c.Target;
                                                 i.Filters = {{c.Filter, {}, {}}};
                                             })},
                                             {}));
        EXPECT_TRUE(row.FilterAssumed) << c.Filter;
        ASSERT_TRUE(row.Key) << row.Status;  // silver is in scope
        EXPECT_EQ(row.Key->Filters.at(0).first, c.Filter);
        EXPECT_DOUBLE_EQ(row.Key->Filters.at(0).second, c.ExpectedMm) << c.Target << " " << c.Filter;
    }
    Conventions rules;
    rules.RhodiumOnTungstenMm = 0.06;
    const AuditRow set = OnlyRow(AuditOf({MakeImage([](auto& i) { i.Filters = {{"RHODIUM", {}, {}}}; })}, {}, rules));
    EXPECT_DOUBLE_EQ(set.Key->Filters.at(0).second, 0.06);
    const AuditRow recorded = OnlyRow(AuditOf({MakeImage()}, {}));
    EXPECT_FALSE(recorded.FilterAssumed);
    EXPECT_EQ(recorded.Filters, "RHODIUM 0.05 mm");
}

TEST(Conventions, EntranceExposureAtTheBreastReferencePointIsCorrectedToTheUpperSurface)
{
    // With d_RP: K = K_RP (d_RP / (d_RP + 42 - T))^2.
    const AuditRow withDistance = OnlyRow(AuditOf({}, {MakeReport([](auto& e) {
                                                      e.EntranceExposureMGy = 4.0;
                                                      e.ThicknessMm = 60;
                                                      e.SourceToReferenceMm = 588;
                                                  })}));
    EXPECT_NEAR(*withDistance.KermaUsedMGy, 4.0 * std::pow(588.0 / (588 + 42 - 60), 2), 1e-9);
    EXPECT_DOUBLE_EQ(*withDistance.KermaRecordedMGy, 4.0);
    EXPECT_NE(withDistance.KermaSource.find("by d_RP"), std::string::npos);
    // Without: K = K_RP ((SID - g - 42) / (SID - g - T))^2, g the assumed gap (no image).
    const AuditRow withSid = OnlyRow(AuditOf({}, {MakeReport([](auto& e) {
                                                 e.EntranceExposureMGy = 4.0;
                                                 e.ThicknessMm = 30;
                                                 e.SidMm = 700;
                                             })}));
    EXPECT_NEAR(*withSid.KermaUsedMGy, 4.0 * std::pow((700.0 - 20 - 42) / (700.0 - 20 - 30), 2), 1e-9);
    EXPECT_EQ(withSid.GapOrigin, "assumed");
    // The same event with its image: the gap is SID - DistanceSourceToPatient, and the report's kerma is used.
    const AuditRow joined = OnlyRow(AuditOf({MakeImage([](auto& i) {
                                                i.SidMm = 700;
                                                i.SourceToPatientMm = 685;
                                                i.ThicknessMm = 30;
                                            })},
                                            {MakeReport([](auto& e) {
                                                e.EntranceExposureMGy = 4.0;
                                                e.ThicknessMm = 30;
                                                e.SidMm = 700;
                                            })}));
    EXPECT_EQ(joined.GapOrigin, "recorded");
    EXPECT_NEAR(*joined.KermaUsedMGy, 4.0 * std::pow((700.0 - 15 - 42) / (700.0 - 15 - 30), 2), 1e-9);
    EXPECT_EQ(joined.KermaSource.rfind("report: Entrance Exposure at RP", 0), 0u);
    EXPECT_EQ(joined.MatchedBy, "event UID");
    // As text instead of the code.
    const AuditRow asText = OnlyRow(AuditOf({}, {MakeReport([](auto& e) {
                                                e.ReferencePointCode = "";
                                                e.ReferencePointText = "Entrance exposure to a 4.2 cm breast thickness";
                                            })}));
    EXPECT_TRUE(asText.Key) << asText.Status;
    // An unknown reference point: a status, not a guess.
    const AuditRow unknown = OnlyRow(AuditOf({}, {MakeReport([](auto& e) {
                                                 e.ReferencePointCode = "";
                                                 e.ReferencePointText = "Tube output at 1 m";
                                             })}));
    EXPECT_EQ(unknown.Status, "unknown reference point: Tube output at 1 m");
    EXPECT_FALSE(unknown.KermaUsedMGy);
    EXPECT_TRUE(unknown.UnitAgdMGy);
}

TEST(Conventions, EntranceDoseIsTheIncidentAirKermaUnlessDeclaredOtherwise)
{
    const AuditRow plain = OnlyRow(AuditOf({MakeImage([](auto& i) { i.EntranceDoseMGy = 5.5; })}, {}));
    EXPECT_DOUBLE_EQ(*plain.KermaUsedMGy, 5.5);
    EXPECT_EQ(plain.KermaSource, "image: EntranceDoseInmGy (incident air kerma at the upper surface; no backscatter)");
    Conventions declared;
    declared.EntranceDoseAt42mm = true;
    const AuditRow at42 = OnlyRow(AuditOf({MakeImage([](auto& i) {
                                              i.EntranceDoseMGy = 5.5;
                                              i.ThicknessMm = 60;
                                          })},
                                          {}, declared));
    EXPECT_NEAR(*at42.KermaUsedMGy, 5.5 * std::pow((650.0 - 20 - 42) / (650.0 - 20 - 60), 2), 1e-9);
    EXPECT_DOUBLE_EQ(*at42.SystemAgdMGy, *at42.KermaUsedMGy * testing::FakeCalculator::FactorFor(*at42.Key));
}

TEST(Conventions, ThicknessRoundedToWholeMillimetres)
{
    for (const auto& [recorded, used] : {std::pair{45.4, 45}, std::pair{45.5, 46}, std::pair{52.96, 53}}) {
        const AuditRow row = OnlyRow(AuditOf({MakeImage([&](auto& i) { i.ThicknessMm = recorded; })}, {}));
        EXPECT_DOUBLE_EQ(*row.ThicknessRecordedMm, recorded);
        EXPECT_EQ(row.ThicknessUsedMm, used);
        EXPECT_EQ(row.Key->ThicknessMm, used);
    }
}

TEST(Conventions, StatusesOfWhatIsNotComputed)
{
    struct Case {
        std::function<void(MammogramFixture&)> Change;
        std::string Status;
    } cases[] = {
        {[](auto& i) { i.EntranceDoseMGy = 0; }, "zero kerma: not computed (scout or test exposure)"},
        {[](auto& i) { i.OrganDoseDGy = 0; }, "zero dose: not computed (scout or test exposure)"},
        {[](auto& i) { i.Target = "SILVER"; }, "beam not modelled: silver target"},
        {[](auto& i) { i.Target = "COPPER"; }, "beam not modelled: copper target"},
        {[](auto& i) {
             i.Filters = {{"NIOBIUM", 0.1, 0.1}};
         },
         "beam not modelled: niobium filter"},
        {[](auto& i) { i.ThicknessMm = 128; }, "thickness outside the engine's range (9-110 mm): 128 mm"},
        {[](auto& i) {
             i.Kv.reset();
             i.EntranceDoseMGy.reset();
         },
         "missing: KVP, EntranceDoseInmGy"},
        {[](auto& i) { i.SopClass = "1.2.840.10008.5.1.4.1.1.13.1.3"; },
         "not modelled: the sweep is not recorded and the units' table has no Acme Imaging Mammo 1"},
    };
    for (const Case& c : cases) {
        const AuditRow row = OnlyRow(AuditOf({MakeImage(c.Change)}, {}));
        EXPECT_EQ(row.Status, c.Status);
        EXPECT_FALSE(row.SystemAgdMGy) << c.Status;
        if (c.Status.find("zero dose") == std::string::npos && c.Status.find("missing") == std::string::npos) {
            EXPECT_TRUE(row.UnitAgdMGy) << "the unit's dose is still listed: " << c.Status;
        }
    }
    const AuditRow rotational = OnlyRow(AuditOf({}, {MakeReport([](auto& e) { e.Rotational = true; })}));
    EXPECT_EQ(rotational.Status,
              "not modelled: the sweep is not recorded and the units' table has no Acme Imaging Mammo 1");
    EXPECT_TRUE(rotational.UnitAgdMGy);
}

TEST(Conventions, OneExposureOneRow)
{
    // For presentation, for processing and the report's event: one row, the report's values.
    MammogramFixture presentation = MakeImage([](auto& i) { i.OrganDoseDGy = 0.011; });
    MammogramFixture processing = MakeImage([](auto& i) {
        i.Sop += ".2";
        i.SopClass = "1.2.840.10008.5.1.4.1.1.1.2.1";
        i.Intent = "FOR PROCESSING";
    });
    const Audited byUid = AuditOf({presentation, processing}, {MakeReport([](auto& e) { e.AgdMGy = 1.3; })});
    const AuditRow row = OnlyRow(byUid);
    EXPECT_EQ(row.MatchedBy, "event UID");
    EXPECT_DOUBLE_EQ(*row.UnitAgdMGy, 1.3);
    EXPECT_EQ(row.Laterality, "L");
    EXPECT_EQ(row.View, "CC");
    // Without event UIDs: by device, time, laterality and view, flagged.
    presentation.EventUid = processing.EventUid = "";
    const AuditRow fallback =
        OnlyRow(AuditOf({presentation, processing}, {MakeReport([](auto& e) { e.EventUid = ""; })}));
    EXPECT_EQ(fallback.MatchedBy, "device, time, laterality, view");
    // Other exposures stay rows of their own, and equal exposures are computed once.
    MammogramFixture other = MakeImage([](auto& i) {
        i.Sop += ".3";
        i.EventUid += ".3";
        i.Laterality = "R";
    });
    const Audited two = AuditOf({presentation, other}, {});
    EXPECT_EQ(two.Result.Rows.size(), 2u);
    // One exposure: its beam matched to the recorded HVL and as modelled, each computed once.
    EXPECT_EQ(two.Result.DistinctExposures, 2u);
    EXPECT_EQ(two.Computed, 2u);
}

TEST(Conventions, LateralityCodedWithSrtOrSct)
{
    for (const char* scheme : {"SRT", "SCT"}) {
        const AuditRow row = OnlyRow(AuditOf({}, {MakeReport([&](auto& e) {
                                                 e.LateralityScheme = scheme;
                                                 e.Laterality = "R";
                                             })}));
        EXPECT_EQ(row.Laterality, "R") << scheme;
        EXPECT_EQ(row.View, "CC");
        EXPECT_EQ(row.Target, "TUNGSTEN");
        EXPECT_EQ(row.Filters, "RHODIUM 0.05 mm");
    }
}

TEST(Conventions, AccumulatedDosePerBreastBesideTheReportsValue)
{
    ReportFixture report = MakeReport();
    report.Events.push_back(report.Events.front());
    report.Events.back().EventUid += ".2";
    report.Events.back().ViewCode = "R-10226";
    report.Events.back().AgdMGy = 1.5;
    report.Accumulated = {{"L", 2.75}};
    const Audited audited = AuditOf({}, {report});
    ASSERT_EQ(audited.Result.Accumulated.size(), 1u);
    const AccumulatedRow& sum = audited.Result.Accumulated.front();
    EXPECT_EQ(sum.Laterality, "L");
    EXPECT_EQ(sum.Events, 2u);
    EXPECT_NEAR(sum.UnitAgdMGy, 2.75, 1e-9);
    EXPECT_DOUBLE_EQ(*sum.ReportAccumulatedMGy, 2.75);
}

// The folder of one convention's fixture, audited with the stand-in calculator.
AuditResult AuditConvention(const testing::ConventionFixture& fixture,
                            const CalculationAbilities& abilities = DoseLibraryAbilities())
{
    tolvan::testing::ScratchFolder folder, cache;
    testing::WriteConventionFolder(fixture, folder.path() / fixture.Name);
    testing::FakeCalculator calculator;
    calculator.offered = abilities;
    const Conventions rules;
    AuditSettings settings;
    settings.Rules = rules;
    settings.Rules.OneProjectionUnits = {"Eon Health"};
    settings.Rules.SweepOfUnit = [](const std::string& manufacturer, const std::string& model) {
        return manufacturer == "Hologic" && model == "Selenia Dimensions"
            ? std::optional<UnitSweep>(UnitSweep{15, 30, "the test's table"})
            : std::nullopt;
    };
    settings.Reading.Workers = 2;
    return AuditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
}

const testing::ConventionFixture& Fixture(const std::string& name)
{
    for (const auto& f : testing::ConventionFixtures()) {
        if (f.Name == name)
            return f;
    }
    throw std::invalid_argument(name);
}

std::vector<AuditRow> RowsOf(const AuditResult& result, const std::function<bool(const AuditRow&)>& which)
{
    std::vector<AuditRow> rows;
    std::copy_if(result.Rows.begin(), result.Rows.end(), std::back_inserter(rows), which);
    return rows;
}

TEST(Conventions, EveryConventionsFolderGivesItsManifestsRows)
{
    for (const auto& fixture : testing::ConventionFixtures()) {
        std::map<std::string, int> statuses;
        for (const AuditRow& row : AuditConvention(fixture).Rows)
            ++statuses[StatusKindName(row.Outcome)];
        EXPECT_EQ(statuses, fixture.Statuses) << fixture.Name;
    }
}

TEST(Conventions, TheAccumulatedDoseMeetsItsEventsWhateverItsLateralityCoding)
{
    // Three women, their accumulated doses coded by the breast (T-04020 / T-04030, "Right
    // breast"), by the side in SRT and in SCT: one row per breast per exam, with its events.
    const AuditResult result = AuditConvention(Fixture("reference-point"));
    ASSERT_EQ(result.Accumulated.size(), 6u);
    for (const AccumulatedRow& sum : result.Accumulated) {
        EXPECT_TRUE(sum.Laterality == "R" || sum.Laterality == "L") << sum.Laterality;
        EXPECT_EQ(sum.Events, 2u);
        ASSERT_TRUE(sum.ReportAccumulatedMGy) << sum.ExamHash << " " << sum.Laterality;
        EXPECT_NEAR(sum.UnitAgdMGy, *sum.ReportAccumulatedMGy, 1e-4);
    }
    for (const auto& [code, meaning, side] : {std::tuple{"T-04030", "Left breast", "L"},
                                              {"73056007", "Right breast", "R"},
                                              {"", "LEFT BREAST", "L"},
                                              {"G-A102", "Both", "B"},
                                              {"63762007", "Both breasts", "B"},
                                              {"", "Right", "R"}}) {
        EXPECT_EQ(LateralityName(code, meaning), side) << code << " " << meaning;
    }
}

TEST(Conventions, KermaAtTheSurfaceOfThePatientNeedsNoSid)
{
    const AuditResult result = AuditConvention(Fixture("surface-reference-point"));
    for (const AuditRow& row : result.Rows) {
        ASSERT_TRUE(row.Key) << row.Status;
        // Already at the upper surface: no inverse-square correction; SID = d_RP + T + gap.
        EXPECT_DOUBLE_EQ(*row.KermaUsedMGy, *row.KermaRecordedMGy);
        EXPECT_EQ(row.Key->SidMm, 650);
        EXPECT_EQ(row.GapOrigin, "assumed");
        EXPECT_NE(row.KermaSource.find("at the surface of the patient"), std::string::npos);
        EXPECT_NE(row.Note.find("SID 650 mm = d_RP + thickness + assumed gap"), std::string::npos);
    }
}

TEST(Conventions, PulsesAndFilterContainersAreCombined)
{
    const AuditResult result = AuditConvention(Fixture("pulses-and-filters"));
    ASSERT_EQ(result.Rows.size(), 4u);
    std::map<double, AuditRow> byThickness;
    for (const AuditRow& row : result.Rows)
        byThickness[*row.ThicknessRecordedMm] = row;
    // 24 kV x 3 parts and 25 kV x 1 of the loading (tube current x pulse width): the pulses
    // with their shares, and their mean for the key's voltage.
    EXPECT_DOUBLE_EQ(byThickness[32].Key->Kv, 24.3);
    EXPECT_EQ(byThickness[32].Key->Pulses, (std::vector<std::pair<double, double>>{{24, 0.75}, {25, 0.25}}));
    EXPECT_NE(byThickness[32].Note.find("2 pulses (24, 25 kV), weighted by tube current x pulse width"),
              std::string::npos);
    EXPECT_EQ(byThickness[45].Filters, "MOLYBDENUM 0.03 mm (2 containers, those without a thickness left out)");
    EXPECT_FALSE(byThickness[45].FilterAssumed);
    EXPECT_EQ(byThickness[53].Filters, "RHODIUM 0.025 mm; BERYLLIUM (the tube's window, as modelled)");
    EXPECT_EQ(byThickness[53].Key->Filters, (std::vector<std::pair<std::string, double>>{{"RHODIUM", 0.025}}));
    EXPECT_EQ(byThickness[60].Filters, "MOLYBDENUM 0.03 mm (assumed)");
    EXPECT_TRUE(byThickness[60].FilterAssumed);
    // A dose library that takes one voltage gets the pulses' mean, and the row says so.
    CalculationAbilities oneVoltage = DoseLibraryAbilities();
    oneVoltage.Pulses = false;
    const AuditResult mean = AuditConvention(Fixture("pulses-and-filters"), oneVoltage);
    const auto thinnest = RowsOf(mean, [](const AuditRow& r) { return *r.ThicknessRecordedMm == 32; });
    EXPECT_TRUE(thinnest.at(0).Key->Pulses.empty());
    EXPECT_DOUBLE_EQ(thinnest.at(0).Key->Kv, 24.3);
    EXPECT_NE(thinnest.at(0).Note.find("the mean of 2 pulses (24, 25 kV) weighted by tube current x pulse width"),
              std::string::npos);
}

TEST(Conventions, TheSweepFromTheReportTheImageOrTheUnitsTable)
{
    const AuditResult combo = AuditConvention(Fixture("combo-and-synthesized"));
    // The 2D exposure and the sweep of one compression stay two rows; the synthesized 2D
    // image is a row of its own, outside the breast's sum.
    for (const AuditRow& row : RowsOf(combo, [](const AuditRow& r) { return r.EventType == "tomosynthesis"; })) {
        EXPECT_EQ(row.Projections, 11);
        EXPECT_EQ(row.SweepDeg, 25.0);
        EXPECT_EQ(row.SweepOrigin, "recorded: Positioner Primary Angle to End Angle, Number of Pulses");
        EXPECT_EQ(row.MatchedBy, "device, time, laterality, view");
        EXPECT_EQ(row.Key->Projections, 11);
    }
    for (const AccumulatedRow& sum : combo.Accumulated) {
        EXPECT_EQ(sum.Events, 2u) << "the 2D exposure and the sweep, not the synthesized image";
        EXPECT_EQ(sum.EventsComputed, 2u);
    }
    const AuditResult table = AuditConvention(Fixture("units-table"));
    const auto hologic = RowsOf(table, [](const AuditRow& r) { return r.Device.rfind("Hologic", 0) == 0; });
    ASSERT_EQ(hologic.size(), 1u);
    EXPECT_EQ(hologic.front().SweepOrigin, "units' table: the test's table");
    EXPECT_EQ(hologic.front().Projections, 15);
    // Positioner Primary Angle alone is the view angle, never the sweep.
    const auto eon = RowsOf(table, [](const AuditRow& r) { return r.Device.rfind("Eon", 0) == 0; });
    EXPECT_EQ(eon.front().Status,
              "not modelled: the sweep is not recorded and the units' table has no Eon Health Vista");

    // One pulse per projection with its loading: the sweep's shares; equal loadings give none.
    for (const double last : {200.0, 100.0}) {
        const AuditRow swept = OnlyRow(AuditOf({}, {MakeReport([&](auto& e) {
                                                   e.Rotational = true;
                                                   e.PrimaryAngleDeg = -10;
                                                   e.EndAngleDeg = 10;
                                                   e.NumberOfPulses = 3;
                                                   e.Pulses = {{29, 100, 50}, {29, 100, 50}, {29, 100, last / 2}};
                                               })}));
        ASSERT_TRUE(swept.Key) << swept.Status;
        EXPECT_EQ(swept.Key->Projections, 3);
        const std::vector<double> shares = last == 200 ? std::vector<double>{0.25, 0.25, 0.5} : std::vector<double>{};
        EXPECT_EQ(swept.Key->ProjectionShares, shares);
    }

    // One projection's kerma and AGD: the sweep's are N times them.
    const AuditRow one = AuditConvention(Fixture("one-projection-dose")).Rows.at(0);
    EXPECT_EQ(one.Projections, 16);  // 30 deg in steps of 2 deg
    EXPECT_EQ(one.SweepOrigin, "recorded: Primary Positioner Scan Arc, scan arc / increment + 1");
    EXPECT_NEAR(*one.KermaUsedMGy, 0.3 * 16, 1e-12);
    EXPECT_NEAR(*one.UnitAgdMGy, 0.09 * 16, 1e-12);
}

TEST(Conventions, WhatTheDoseLibraryComputesDecidesTheStatus)
{
    // The same exposures with a dose library that has sweeps and an angled tube.
    testing::FakeCalculator calculator;
    calculator.offered.Sweeps = calculator.offered.AngledTube = calculator.offered.HvlMatching = true;
    calculator.offered.HvlMatchingInScenes = true;
    tolvan::testing::ScratchFolder folder, cache;
    testing::WriteConventionFolder(Fixture("stereo-biopsy"), folder.path() / "stereo");
    testing::WriteConventionFolder(Fixture("combo-and-synthesized"), folder.path() / "combo");
    AuditSettings settings;
    settings.Reading.Workers = 2;
    const AuditResult result =
        AuditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
    std::map<std::string, int> statuses;
    for (const AuditRow& row : result.Rows) {
        ++statuses[StatusKindName(row.Outcome)];
        if (row.Outcome != RowStatus::Computed)
            continue;
        ASSERT_TRUE(row.ModelledKey) << "matched to the recorded HVL, the modelled beam beside";
        EXPECT_EQ(row.Key->MatchHvlMm, *row.HvlRecordedMm);
        EXPECT_EQ(row.ModelledKey->MatchHvlMm, 0.0);
        EXPECT_TRUE(row.RatioModelled);
    }
    EXPECT_EQ(statuses, (std::map<std::string, int>{{"computed", 7}, {"no exposure of its own", 2}}));
    const auto angled = RowsOf(result, [](const AuditRow& r) { return r.TubeAngleDeg.has_value(); });
    ASSERT_EQ(angled.size(), 2u);
    EXPECT_EQ(std::fabs(angled.front().Key->TubeAngleDeg), 15.0);

    // The dose library's scene is matched to the recorded HVL as the slab is, the modelled
    // beam beside; a library whose scene could not be matched computes the modelled beam, and
    // says so.
    for (const bool matchedInScenes : {true, false}) {
        CalculationAbilities abilities = DoseLibraryAbilities();
        abilities.HvlMatchingInScenes = matchedInScenes;
        const AuditResult library = AuditConvention(Fixture("stereo-biopsy"), abilities);
        const auto angledRows = RowsOf(library, [](const AuditRow& r) { return r.TubeAngleDeg.has_value(); });
        ASSERT_EQ(angledRows.size(), 2u);
        for (const AuditRow& row : angledRows) {
            EXPECT_EQ(row.ModelledKey.has_value(), matchedInScenes);
            EXPECT_EQ(row.Key->MatchHvlMm, matchedInScenes ? *row.HvlRecordedMm : 0.0);
            EXPECT_EQ(row.Note.find("the breast scene's spectrum is not matched to the recorded HVL") ==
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
    ReportEventFixture& sweep = report.Events.front();
    sweep.Rotational = true;
    sweep.PrimaryAngleDeg = -7.5;
    sweep.EndAngleDeg = 7.5;
    sweep.NumberOfPulses = 15;
    sweep.Pulses = {{29, 100, 300}, {30, 100, 100}};
    sweep.HvlMm = 0.55;
    testing::WriteDoseReport(folder.path() / "report.dcm", report);
    for (const bool pulsesInScenes : {true, false}) {
        SCOPED_TRACE(pulsesInScenes ? "the dose library's scene" : "a scene of one voltage");
        testing::FakeCalculator calculator;  // the dose library's abilities
        if (!pulsesInScenes)
            calculator.offered.PulsesInScenes = false;
        tolvan::testing::ScratchFolder cache;
        AuditSettings settings;
        settings.Reading.Workers = 1;
        const AuditResult result =
            AuditFiles({folder.path()}, settings, calculator, DoseFactorCache(cache.path()), [](auto&) {});
        ASSERT_EQ(result.Rows.size(), 1u);
        const AuditRow& row = result.Rows.front();
        ASSERT_TRUE(row.Key) << row.Status;
        EXPECT_EQ(row.Key->Projections, 15);
        EXPECT_DOUBLE_EQ(row.Key->Kv, 29.3);  // 29 kV x 3 parts and 30 kV x 1: 29.25 to the key's 0.1 kV
        using Pulses = std::vector<std::pair<double, double>>;
        const Pulses recorded{{29, 0.75}, {30, 0.25}};
        EXPECT_EQ(row.Key->Pulses, pulsesInScenes ? recorded : Pulses());
        EXPECT_EQ(row.Key->MatchHvlMm, 0.55);
        ASSERT_TRUE(row.ModelledKey);
        EXPECT_EQ(row.ModelledKey->Pulses, row.Key->Pulses);
        EXPECT_EQ(row.ModelledKey->MatchHvlMm, 0.0);
    }
}

TEST(Conventions, ExposuresNotOfABreastAndThinBreasts)
{
    const AuditResult qc = AuditConvention(Fixture("not-of-a-breast"));
    std::vector<std::string> statuses;
    for (const AuditRow& row : qc.Rows) {
        statuses.push_back(row.Status);
        EXPECT_TRUE(row.KermaRecordedMGy) << "listed with its dose";
    }
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"not of a breast (QualityControlImage YES): not computed",
                                        "not of a breast (no compression force, thickness 0 mm): not computed",
                                        "not of a breast (phantom: QC PMMA 45 mm): not computed"}));
    EXPECT_TRUE(qc.Accumulated.empty()) << "kept out of the patients' figures";
    const AuditResult thin = AuditConvention(Fixture("thin-breasts"));
    std::map<int, int> shells;
    for (const AuditRow& row : thin.Rows)
        shells[row.Key->ThicknessMm] = row.Key->ShellMm;
    EXPECT_EQ(shells, (std::map<int, int>{{14, 2}, {17, 3}}));
    EXPECT_NE(thin.Rows.front().Note.find("thin breast"), std::string::npos);
}

TEST(Conventions, AContrastEnhancedPairIsSummedPerBreastAndMarked)
{
    const AuditResult result = AuditConvention(Fixture("contrast-enhanced-pair"));
    ASSERT_EQ(result.Accumulated.size(), 1u);
    const AccumulatedRow& breast = result.Accumulated.front();
    EXPECT_TRUE(breast.ContrastEnhanced);
    EXPECT_EQ(breast.Events, 2u);
    EXPECT_NEAR(breast.UnitAgdMGy, *breast.ReportAccumulatedMGy, 1e-4);
    for (const AuditRow& row : result.Rows) {
        EXPECT_TRUE(row.ContrastEnhanced);
        EXPECT_NE(row.Note.find(*row.Kv >= 40 ? "contrast-enhanced pair: high energy" : "pair: low energy"),
                  std::string::npos);
    }
    // Two exposures of one breast at ordinary voltages are no pair.
    for (const AccumulatedRow& sum : AuditConvention(Fixture("reference-point")).Accumulated)
        EXPECT_FALSE(sum.ContrastEnhanced);
}

}  // namespace
}  // namespace audit
