/*
 * Derives the numbers for capturing and publishing a shared screen from two choices, resolution
 * and frame rate. A table gives each resolution its size and base bitrate, and the frame rate
 * scales that bitrate. ScreenShareQuality combines both into the full encoding and a smaller
 * simulcast layer, which the two build functions at the end copy into the media options. Stored
 * settings enter through readScreenShareQuality(), which turns names and numbers back into enum
 * members.
 */
#include "features/voice/domain/screen_share_quality.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct ResolutionRow {
    ScreenShareResolution member;
    int width;
    int height;
    int baseKbps;
    QString name;
    QString label;
};

const ResolutionRow &rowOf(ScreenShareResolution resolution)
{
    // The enum value is the index, so the rows must stay in the order of ScreenShareResolution; a
    // new member needs its row at the same position. The table is static, so the returned
    // reference stays valid.
    static const ResolutionRow rows[] = {
        {ScreenShareResolution::p720, 1280, 720, 2500, u"p720"_s, u"720p"_s},
        {ScreenShareResolution::p1080, 1920, 1080, 4000, u"p1080"_s, u"1080p"_s},
        {ScreenShareResolution::p1440, 2560, 1440, 6000, u"p1440"_s, u"1440p"_s},
    };
    return rows[int(resolution)];
}

} // namespace

int resolutionWidth(ScreenShareResolution resolution) { return rowOf(resolution).width; }
int resolutionHeight(ScreenShareResolution resolution) { return rowOf(resolution).height; }
int resolutionBaseKbps(ScreenShareResolution resolution) { return rowOf(resolution).baseKbps; }
QString resolutionName(ScreenShareResolution resolution) { return rowOf(resolution).name; }
QString resolutionLabel(ScreenShareResolution resolution) { return rowOf(resolution).label; }

// Takes the stored name, not the label: "p1080" is found, "1080p" is not.
std::optional<ScreenShareResolution> resolutionNamed(const QString &name)
{
    for (auto member : {ScreenShareResolution::p720, ScreenShareResolution::p1080, ScreenShareResolution::p1440}) {
        if (rowOf(member).name == name)
            return member;
    }
    return std::nullopt;
}

int framesPerSecond(ScreenShareFrameRate rate)
{
    switch (rate) {
    case ScreenShareFrameRate::fps15: return 15;
    case ScreenShareFrameRate::fps30: return 30;
    case ScreenShareFrameRate::fps60: return 60;
    case ScreenShareFrameRate::fps120: return 120;
    }
    // Reached only by a value outside the enum, which then counts as 30 fps.
    return 30;
}

QString frameRateLabel(ScreenShareFrameRate rate) { return u"%1 fps"_s.arg(framesPerSecond(rate)); }

std::optional<ScreenShareFrameRate> frameRateOf(int fps)
{
    for (auto member : {ScreenShareFrameRate::fps15, ScreenShareFrameRate::fps30, ScreenShareFrameRate::fps60,
                        ScreenShareFrameRate::fps120}) {
        if (framesPerSecond(member) == fps)
            return member;
    }
    return std::nullopt;
}

// An absent argument keeps the current value: passing only p1440 to 1080p at 60 fps gives 1440p at
// 60 fps.
ScreenShareQuality ScreenShareQuality::copyWith(std::optional<ScreenShareResolution> newResolution,
                                                std::optional<ScreenShareFrameRate> newFrameRate) const
{
    return {newResolution.value_or(resolution), newFrameRate.value_or(frameRate)};
}

QString ScreenShareQuality::label() const
{
    return resolutionLabel(resolution) + u" · "_s + frameRateLabel(frameRate);
}

QString ScreenShareQuality::toString() const { return u"ScreenShareQuality(%1)"_s.arg(label()); }

int ScreenShareQuality::maxBitrateKbps() const
{
    // The base bitrates are meant for 30 fps, where the factor is exactly 1. For 1080p at 60 fps
    // it is 2^0.7, about 1.62, so 4000 becomes 6498 kbps; at 15 fps it is about 0.62, giving 2462.
    const double factor = fps() == 30 ? 1.0 : std::pow(fps() / 30.0, 0.7);
    // std::lround rounds halves away from zero.
    return int(std::lround(resolutionBaseKbps(resolution) * factor));
}

// The encoding takes bits per second, hence the factor of 1000.
media::VideoEncoding ScreenShareQuality::encoding() const { return {fps(), maxBitrateKbps() * 1000}; }

media::VideoParameters ScreenShareQuality::videoParameters() const
{
    return {resolutionWidth(resolution), resolutionHeight(resolution), encoding()};
}

// Half the width and height, half the frames and a quarter of the bitrate, with floors of 15 fps
// and 400 kbps. 1080p at 30 fps gives 960x540, 15 fps and 1000 kbps. 720p at 15 fps meets both
// floors: 7 fps is raised to 15, and 1539 / 4 = 384 kbps to 400.
media::VideoParameters ScreenShareQuality::lowSimulcastLayer() const
{
    return {resolutionWidth(resolution) / 2, resolutionHeight(resolution) / 2,
            {std::max(fps() / 2, 15), std::max(maxBitrateKbps() / 4, 400) * 1000}};
}

ScreenShareQuality readScreenShareQuality(const std::optional<QString> &storedResolution,
                                          const std::optional<int> &storedFps)
{
    ScreenShareQuality quality;
    if (storedResolution) {
        if (auto member = resolutionNamed(*storedResolution))
            quality.resolution = *member;
    }
    // A stored rate must equal one of the offered ones; 24 is not rounded to a neighbour but
    // leaves the default of 30.
    if (storedFps) {
        if (auto member = frameRateOf(*storedFps))
            quality.frameRate = *member;
    }
    return quality;
}

media::ScreenShareCaptureOptions buildScreenShareCaptureOptions(const std::optional<QString> &sourceId,
                                                                const ScreenShareQuality &quality)
{
    media::ScreenShareCaptureOptions options;
    options.parameters = quality.videoParameters();
    // Passed on as it is, so an absent source stays absent in the options.
    options.sourceId = sourceId;
    options.maxFrameRate = double(quality.fps());
    options.captureSystemAudio = false;
    return options;
}

media::ScreenSharePublishOptions buildScreenSharePublishOptions(const ScreenShareQuality &quality)
{
    media::ScreenSharePublishOptions options;
    options.videoCodec = u"vp8"_s;
    options.screenShareEncoding = quality.encoding();
    // Only the reduced layer is listed; the full-size encoding is set separately above.
    options.screenShareSimulcastLayers = {quality.lowSimulcastLayer()};
    options.backupCodec = u"vp8"_s;
    options.backupCodecSimulcast = true;
    options.backupCodecEnabled = true;
    // Above 30 fps the point of the choice is motion: keep frames and give up pixels when short of bits.
    options.degradationPreference = quality.fps() <= 30 ? media::DegradationPreference::MaintainResolution
                                                        : media::DegradationPreference::MaintainFramerate;
    return options;
}
