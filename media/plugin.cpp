// The plug-in library's root object: the loader in the application asks it for the engine.
#include "features/voice/media/media_room.h"
#include "webrtc_engine.h"

#include <QObject>
#include <QtPlugin>

class OstrelMediaPlugin : public QObject, public MediaEnginePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MediaEnginePlugin_iid)
    Q_INTERFACES(MediaEnginePlugin)

public:
    media::MediaEngine *engine() override
    {
        static media::WebRtcEngine engine;
        return &engine;
    }
};

#include "plugin.moc"
