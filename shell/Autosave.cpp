#include "Autosave.h"

#include "CdocMain.h"
#include "DocumentFramework.h"
#include "DocumentObserver.h"
#include "EditController.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

// How soon an autosave that found a drag or a placing under way looks again.
constexpr int kBusyRetryMs = 250;
// QTimer counts milliseconds in an int.
constexpr int kLongestInterval = 2000000;

// A drag or a placing under way is a state the user could not save.
bool Busy(CdocMain& document) {
    const EditController* controller = EditController::Of(document);
    return controller != nullptr && controller->Busy();
}

} // namespace

// One level: told of every change, it starts the count to the level's next autosave.
class Autosave::Watched : public DocumentObserver {
public:
    Watched(Autosave& owner_, CdocMain& document_) : owner(owner_), document(document_) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &owner, [this] { owner.Due(*this); });
        document.AddObserver(*this);
    }
    ~Watched() override { document.RemoveObserver(*this); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    // The first change since the last autosave starts the count; later ones do not restart it.
    void Changed() {
        if (owner.interval > 0 && !timer.isActive()) {
            timer.start(owner.interval * 1000);
        }
    }

    void EntityInserted(CdocMain&, int, Entity&) override { Changed(); }
    void EntityRemoved(CdocMain&, int, Entity&) override { Changed(); }
    void EntityMoved(CdocMain&, int, int) override { Changed(); }
    void EntityChanged(CdocMain&, Entity&) override { Changed(); }
    void AllEntitiesChanged(CdocMain&) override { Changed(); }
    void EntitiesReset(CdocMain&) override { Changed(); }

    Autosave& owner;
    CdocMain& document;
    QTimer timer;
    // The files' name in the recovery folder; empty until the first autosave.
    std::string name;
    // Whether the folder may hold files of this level.
    bool written = false;
    bool modified = false;
    FileStamp disk;
};

Autosave::Autosave(const DocumentFramework& framework_, std::function<void(const std::string&)> report_,
                   int intervalSeconds)
    : framework(framework_), report(std::move(report_)),
      interval(std::clamp(intervalSeconds, 0, kLongestInterval)) {}

Autosave::~Autosave() {
    watched.clear();
    writer.Wait();
}

int Autosave::IntervalSetting(const QSettings* settings) {
    if (settings == nullptr) {
        return kDefaultInterval;
    }
    bool ok = false;
    const int seconds = settings->value(QStringLiteral("Autosave/IntervalSeconds")).toInt(&ok);
    return ok && seconds >= 0 ? std::min(seconds, kLongestInterval) : kDefaultInterval;
}

void Autosave::DocumentAdded(CdocMain& document) {
    auto entry = std::make_unique<Watched>(*this, document);
    entry->modified = document.IsModified();
    watched[&document] = std::move(entry);
}

void Autosave::DocumentRemoving(CdocMain& document) {
    const auto it = watched.find(&document);
    if (it == watched.end()) {
        return;
    }
    if (!keepFiles) {
        RemoveFiles(*it->second);
    }
    watched.erase(it);
}

void Autosave::ModifiedFlagChanged(CdocMain& document) {
    Watched* entry = Find(document);
    if (entry == nullptr) {
        return;
    }
    const bool modified = document.IsModified();
    if (modified && !entry->modified) {
        // What the level's file is now is what the unsaved changes start from.
        entry->disk = FileStamp::Of(framework.GetPath(document));
    }
    entry->modified = modified;
    if (modified) {
        entry->Changed();
    } else {
        entry->timer.stop();
        RemoveFiles(*entry);
    }
}

void Autosave::Adopt(CdocMain& document, const FileStamp& disk) {
    Watched* entry = Find(document);
    if (entry == nullptr) {
        return;
    }
    entry->disk = disk;
    entry->timer.stop();
    Write(*entry, nullptr);
}

void Autosave::WriteNow(CdocMain& document) {
    if (Watched* entry = Find(document)) {
        entry->timer.stop();
        Due(*entry);
    }
}

bool Autosave::WriteAllNow(std::string& error) {
    auto failure = std::make_shared<std::string>();
    for (const auto& [document, entry] : watched) {
        EditController::CommitLiveTool(entry->document);
        if (entry->document.IsModified()) {
            entry->timer.stop();
            Write(*entry, failure);
        }
    }
    writer.Wait();
    error = *failure;
    return error.empty();
}

std::string Autosave::FileOf(const CdocMain& document) const {
    const Watched* entry = Find(document);
    return entry != nullptr && entry->written ? RecoveryFiles::LevelFile(RecoveryFiles::Folder(), entry->name)
                                              : std::string();
}

Autosave::Watched* Autosave::Find(const CdocMain& document) const {
    const auto it = watched.find(&document);
    return it == watched.end() ? nullptr : it->second.get();
}

void Autosave::Due(Watched& entry) {
    if (!entry.document.IsModified()) {
        return;
    }
    if (Busy(entry.document)) {
        entry.timer.start(kBusyRetryMs);
        return;
    }
    Write(entry, nullptr);
}

void Autosave::Write(Watched& entry, std::shared_ptr<std::string> failure) {
    if (entry.name.empty()) {
        entry.name = RecoveryFiles::NewName("autosave");
    }
    RecoveryDescription description;
    description.kind = RecoveryKind::Autosave;
    description.path = framework.GetPath(entry.document);
    description.title = framework.GetTitle(entry.document);
    description.time = static_cast<std::int64_t>(std::time(nullptr));
    description.owner = self;
    description.disk = entry.disk;
    entry.written = true;
    // Only the text is made here; the file work is the writer's.
    writer.Post([this, folder = RecoveryFiles::Folder(), name = entry.name,
                 text = entry.document.Writer().FormatToString(), description, failure] {
        std::string error;
        RecoveryFiles::Write(folder, name, text, description, error);
        if (failure != nullptr && failure->empty()) {
            *failure = error;
        }
        QMetaObject::invokeMethod(
            this, [this, name, error] { Written(name, error); }, Qt::QueuedConnection);
    });
}

void Autosave::Written(const std::string& name, const std::string& error) {
    if (error.empty()) {
        // The failure said in the status bar is over.
        if (failureShown) {
            failureShown = false;
            report(std::string());
        }
        return;
    }
    // Shown once, not at every retry; editing goes on and the next interval tries again.
    if (!failureShown) {
        failureShown = true;
        report(kFailedText + error);
    }
    for (const auto& [document, entry] : watched) {
        if (entry->name == name && entry->document.IsModified() && interval > 0) {
            entry->timer.start(interval * 1000);
        }
    }
}

void Autosave::RemoveFiles(Watched& entry) {
    if (!entry.written) {
        return;
    }
    entry.written = false;
    writer.Post(
        [folder = RecoveryFiles::Folder(), name = entry.name] { RecoveryFiles::Remove(folder, name); });
}
