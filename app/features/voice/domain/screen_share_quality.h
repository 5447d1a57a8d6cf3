#pragma once

#include "features/voice/media/media_room.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

enum class ScreenShareResolution { p720, p1080, p1440 };
enum class ScreenShareFrameRate { fps15, fps30, fps60, fps120 };

int resolutionWidth(ScreenShareResolution resolution);
int resolutionHeight(ScreenShareResolution resolution);
int resolutionBaseKbps(ScreenShareResolution resolution);
// The stored name ("p1080") and the label shown ("1080p").
QString resolutionName(ScreenShareResolution resolution);
QString resolutionLabel(ScreenShareResolution resolution);
std::optional<ScreenShareResolution> resolutionNamed(const QString &name);

int framesPerSecond(ScreenShareFrameRate rate);
QString frameRateLabel(ScreenShareFrameRate rate);
std::optional<ScreenShareFrameRate> frameRateOf(int fps);

// What the screen is shared at, and the capture and encoding numbers that follow from it.
struct ScreenShareQuality {
    ScreenShareResolution resolution = ScreenShareResolution::p1080;
    ScreenShareFrameRate frameRate = ScreenShareFrameRate::fps30;

    bool operator==(const ScreenShareQuality &) const = default;
    ScreenShareQuality copyWith(std::optional<ScreenShareResolution> resolution,
                                std::optional<ScreenShareFrameRate> frameRate = std::nullopt) const;
    // "1080p · 30 fps"
    QString label() const;
    QString toString() const;

    int fps() const { return framesPerSecond(frameRate); }
    // More frames need more bits, though not in proportion: the encoder reuses more between them.
    int maxBitrateKbps() const;
    media::VideoEncoding encoding() const;
    media::VideoParameters videoParameters() const;
    media::VideoParameters lowSimulcastLayer() const;
};

inline size_t qHash(const ScreenShareQuality &quality, size_t seed = 0)
{
    return qHashMulti(seed, int(quality.resolution), int(quality.frameRate));
}

// Unknown or absent stored values fall back to 1080p and 30 fps, each on its own.
ScreenShareQuality readScreenShareQuality(const std::optional<QString> &storedResolution,
                                          const std::optional<int> &storedFps);

media::ScreenShareCaptureOptions buildScreenShareCaptureOptions(const std::optional<QString> &sourceId,
                                                                const ScreenShareQuality &quality);
media::ScreenSharePublishOptions buildScreenSharePublishOptions(const ScreenShareQuality &quality);
