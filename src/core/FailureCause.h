#pragma once

#include <optional>
#include <string_view>

namespace orvanto {

// Why a download failed, as far as the engine's output tells it.
enum class FailureCause
{
    browserSessionUnreadable,
    botCheck,
    reserved,
    geoBlocked,
    removed,
    rateLimited,
    refused,
    notFound,
    diskFull,
    fileTooLarge,
    nameTooLong,
    noWriteAccess,
    javaScriptRuntimeMissing,
    ffmpegMissing,
    unsupported,
    offline,
    tooSlow,
    engineTooOld,
    // Found by Orvanto itself, not in the engine's words.
    folderGone,
    // Said by ffmpeg, not the engine, when only a section was asked for: the section starts
    // at or after the media's end. The engine may even end as if it had succeeded.
    sectionPastEnd
};

// What Orvanto can do about a cause, beside saying it, or about a download cut off.
enum class FailureAction
{
    none,
    chooseFolder,
    updateEngine,
    // Offered only while no browser session is chosen.
    useBrowserSession,
    // The chosen session, to mend or change it.
    reviewBrowserSession,
    // For a download that the last launch left cut off: start it again from its partial
    // files, or let it go.
    resumeDownload,
    forgetDownload
};

struct FailureHint
{
    std::string_view hint;   // what happened, in French
    std::string_view advice; // what to do; may be empty
    FailureAction action;
    // A second thing Orvanto can do, offered beside the first.
    FailureAction alternative = FailureAction::none;
};

FailureHint failureHint(FailureCause cause);

// The cause an ERROR line of the engine names, or a WARNING line for the two missing
// components; nothing for any other line. Case and the apostrophe's form do not matter.
std::optional<FailureCause> classifyEngineLine(std::string_view line);

// Whether a line of a section download shows ffmpeg found nothing in the section: it could
// not seek to the start, or its final report counts no time at all.
bool showsEmptySection(std::string_view line);

} // namespace orvanto
