/*
 * Chooses one Japanese sentence for a failed run from the file name in the error and, for the
 * phantom and history files, from the English wording of the problem. That wording is raised
 * elsewhere, so changing it there can switch the advice without any error. runProgram calls these
 * functions from its catch handlers and prints the sentence above the report.
 */
#include "refusal_advice.hpp"

#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/run.hpp"

namespace tolvan::engine {

namespace {

// The endings: after a clause ending in a verb stem, and after "て".
const std::string rerun = "、③ のスタートを押し直して下さい。";
const std::string thenRerun = "から ③ のスタートを押し直して下さい。";

std::string marked(const std::string& text)
{
    return std::string(adviceMark) + text;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match at the start alone, so the rest of the text
    // isn't scanned.
    return text.rfind(prefix, 0) == 0;
}

std::string phantomAdvice(const InputError& error)
{
    const std::string& problem = error.problem();
    // The prefix test is anchored, so the wordings with and without the article each need their
    // own test.
    if (startsWith(problem, "the glandularity index") || startsWith(problem, "glandularity index"))
        return marked("② 被射体ファントムの設定で「被射体の乳腺割合」を 10, 20, … 100 ％ から選んで OK を押し" + rerun);
    if (startsWith(problem, "the thickness") || startsWith(problem, "thickness"))
        return marked("② 被射体ファントムの設定で「被射体厚」を 9 ～ 50 mm にして OK を押し" + rerun);
    return marked("② 被射体ファントムの設定で OK を押して Phantom.dat を書き直し" + rerun);
}

}  // namespace

std::string adviceForInput(const InputError& error)
{
    const std::string& file = error.fileName();
    if (file == phantomFileName)
        return phantomAdvice(error);
    // Must come before the general test for the same file, which would otherwise answer a count
    // that is too large with advice to enter 1 or more.
    if (file == historyFileName && error.problem().find("too large") != std::string::npos)
        return marked("③ モンテカルロシミュレーション設定で「入射光子数」を減らして" + thenRerun);
    if (file == historyFileName)
        return marked("③ モンテカルロシミュレーション設定で「入射光子数」を 1 以上の数にして" + thenRerun);
    if (file == spectrumFileName)
        return marked("① 撮影条件の設定で X-ray Spectrum を押してスペクトルを計算し直し、OK を押して" + thenRerun);
    if (file == randomStateFileName)
        return marked(
            "作業フォルダの Ransu.ini（乱数の状態）が使えません。インストールされた Ransu.ini を作業フォルダに写して" +
            thenRerun);
    // Any other file name is taken for a supplied data file, to be copied again from the
    // installation.
    return marked("供給データファイル " + file + " が使えません。インストールされた " + file +
                  " を作業フォルダに写し直して" + thenRerun);
}

std::string adviceForUndefinedResult()
{
    return marked("③ モンテカルロシミュレーション設定で「入射光子数」を増やして" + thenRerun);
}

std::string adviceForWriteFailure(const std::string& report)
{
    const std::string lock = std::string(randomStateFileName) + ".lock";
    // The colon ties the match to a report about the lock file itself, one that starts with
    // "Ransu.ini.lock:"; other reports get the general advice on space and permissions.
    if (report.rfind(lock + ":", 0) == 0)
        return marked("作業フォルダの " + lock + " がファイルではありません。それを削除して" + thenRerun);
    return marked("作業フォルダに書き込めません。空き容量と書き込み権限を確かめて" + thenRerun);
}

std::string adviceForBusyState()
{
    return marked(
        "この作業フォルダでは別のシミュレーションが実行中です。それが終わってから ③ のスタートを押し直して下さい。");
}

}  // namespace tolvan::engine
