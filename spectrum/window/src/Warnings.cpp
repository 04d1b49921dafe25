#include "Warnings.h"

namespace pelrin::warnings {
namespace {

QString withReport(const QString& japanese, const QString& report)
{
    return japanese + QLatin1Char('\n') + report;
}

QString withReport(const QString& japanese, const std::string& report)
{
    return withReport(japanese, QString::fromStdString(report));
}

}  // namespace

QString conditionsChanged()
{
    return withReport(
        QStringLiteral("　X-ray Spectrum の後で条件が変わっています。X-ray Spectrum を押してスペクトルを"
                       "計算し直してから OK を押して下さい　"),
        QStringLiteral("The fields or the target differ from those the spectrum in B_SPCTL.dat was computed "
                       "from: press X-ray Spectrum first."));
}

QString undefinedPathFactor(const std::string& report)
{
    return withReport(QStringLiteral("　この角度ではスペクトルを計算できません。撮影条件の設定画面の"
                                     "「ターゲット角度(θ)」か「管球傾斜角度(φ)」を変えて下さい　"),
                      report);
}

QString noSpectrum(const std::string& report)
{
    return withReport(QStringLiteral("　この条件ではスペクトルを計算できません。撮影条件の設定画面の"
                                     "「ベリリウム」「アルミニウム」「モリブデン」「ロジウム」「圧迫板厚」と"
                                     "角度の値を見直して下さい　"),
                      report);
}

QString unreadableTables(const std::string& report)
{
    return withReport(QStringLiteral("　データファイルを読めません。作業フォルダの MUs3.dat と Mo-STP.dat を"
                                     "確かめて下さい　"),
                      report);
}

QString unwritable(const QString& fileName, const std::string& report)
{
    return withReport(QStringLiteral("　%1 を書き込めません。作業フォルダに書き込めるか確かめて下さい　").arg(fileName),
                      report);
}

}  // namespace pelrin::warnings
