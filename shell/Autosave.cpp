#include "Autosave.h"

#include "CdocMain.h"
#include "DocumentFramework.h"
#include "DocumentObserver.h"
#include "EditController.h"
#include "Entity.h"
#include "LevelWriter.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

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
        slice.setSingleShot(true);
        QObject::connect(&slice, &QTimer::timeout, &owner, [this] { owner.MakeText(*this); });
        document.AddObserver(*this);
    }
    ~Watched() override { document.RemoveObserver(*this); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    // The first change since the last autosave starts the count; later ones do not restart it. A
    // text being made starts afresh.
    void Changed() {
        if (owner.interval > 0 && !timer.isActive()) {
            timer.start(owner.interval * 1000);
        }
        Restart();
    }

    void Restart() {
        text.clear();
        nextLine = 0;
        revision = Entity::AnyRevision();
    }

    void StopMaking() {
        slice.stop();
        making = false;
        text.clear();
        text.shrink_to_fit();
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
    // The text being made: the pieces so far, the next line, and the revision of every entity when it
    // started (a change to an entity that told no observer starts it afresh too).
    QTimer slice;
    bool making = false;
    std::vector<std::string> text;
    std::size_t nextLine = 0;
    std::uint64_t revision = 0;
    // Grows and shrinks so that a slice takes about as long as it may.
    std::size_t linesPerStep = 4096;
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
};

// The newest text of a level waiting for the writer. Each write posted carries a ticket; it takes
// the text only while the ticket is the newest, so that a newer text replaces an older one still
// waiting, and a removal posted after a write cancels it.
struct Autosave::Pending {
    std::mutex mutex;
    bool waiting = false;
    std::uint64_t ticket = 0;
    std::vector<std::string> text;
    RecoveryDescription description;
    std::vector<std::shared_ptr<std::string>> failures;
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

bool Autosave::Making(const CdocMain& document) const {
    const Watched* entry = Find(document);
    return entry != nullptr && entry->making;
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
    entry.making = true;
    entry.Restart();
    MakeText(entry);
}

void Autosave::MakeText(Watched& entry) {
    if (!entry.making) {
        return;
    }
    if (!entry.document.IsModified()) {
        entry.StopMaking();
        return;
    }
    if (Busy(entry.document)) {
        entry.StopMaking();
        entry.timer.start(kBusyRetryMs);
        return;
    }
    if (entry.revision != Entity::AnyRevision()) {
        entry.Restart();
    }
    const LevelWriter writer = entry.document.Writer();
    const auto start = std::chrono::steady_clock::now();
    double spent = 0;
    do {
        const auto stepStart = std::chrono::steady_clock::now();
        const std::size_t last = entry.nextLine + entry.linesPerStep;
        writer.FormatLines(entry.nextLine, last,
                           [&entry](std::string_view piece) { entry.text.emplace_back(piece); });
        entry.nextLine = std::min(last, writer.Count());
        const auto now = std::chrono::steady_clock::now();
        const double step = std::chrono::duration<double, std::milli>(now - stepStart).count();
        spent = std::chrono::duration<double, std::milli>(now - start).count();
        if (step > sliceMs / 4 && entry.linesPerStep > 256) {
            entry.linesPerStep /= 2;
        } else if (step < sliceMs / 16) {
            entry.linesPerStep *= 2;
        }
    } while (entry.nextLine < writer.Count() && spent < sliceMs);
    if (entry.nextLine < writer.Count()) {
        entry.slice.start(0);
        return;
    }
    std::vector<std::string> text = std::move(entry.text);
    entry.StopMaking();
    Post(entry, std::move(text), nullptr);
}

void Autosave::Write(Watched& entry, std::shared_ptr<std::string> failure) {
    entry.StopMaking();
    std::vector<std::string> text;
    entry.document.Writer().Format([&text](std::string_view piece) { text.emplace_back(piece); });
    Post(entry, std::move(text), std::move(failure));
}

void Autosave::Post(Watched& entry, std::vector<std::string> text, std::shared_ptr<std::string> failure) {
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
    Pending& pending = *entry.pending;
    std::uint64_t ticket = 0;
    {
        const std::lock_guard lock(pending.mutex);
        pending.text = std::move(text);
        pending.description = std::move(description);
        if (failure != nullptr) {
            pending.failures.push_back(std::move(failure));
        }
        if (pending.waiting) {
            return; // the write already posted takes this text
        }
        pending.waiting = true;
        ticket = ++pending.ticket;
    }
    // The file work is the writer's, and so is joining the pieces of the text.
    writer.Post([this, folder = RecoveryFiles::Folder(), name = entry.name, shared = entry.pending, ticket] {
        std::vector<std::string> pieces;
        RecoveryDescription description;
        std::vector<std::shared_ptr<std::string>> failures;
        {
            const std::lock_guard lock(shared->mutex);
            if (!shared->waiting || shared->ticket != ticket) {
                return;
            }
            shared->waiting = false;
            pieces = std::move(shared->text);
            description = std::move(shared->description);
            failures = std::move(shared->failures);
        }
        std::size_t size = 0;
        for (const std::string& piece : pieces) {
            size += piece.size();
        }
        std::string text;
        text.reserve(size);
        for (std::string& piece : pieces) {
            text += piece;
            std::string().swap(piece);
        }
        std::string error;
        RecoveryFiles::Write(folder, name, text, description, error);
        for (const std::shared_ptr<std::string>& failure : failures) {
            if (failure->empty()) {
                *failure = error;
            }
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
    entry.StopMaking();
    if (!entry.written) {
        return;
    }
    entry.written = false;
    {
        // A write still waiting would come before the removal, for nothing.
        const std::lock_guard lock(entry.pending->mutex);
        entry.pending->waiting = false;
        entry.pending->text.clear();
        entry.pending->failures.clear();
    }
    writer.Post(
        [folder = RecoveryFiles::Folder(), name = entry.name] { RecoveryFiles::Remove(folder, name); });
}
