#pragma once

#include "DocumentFramework.h"

#include <deque>
#include <string>
#include <vector>

// Answers the framework's questions from scripted replies and records what it was asked and shown.
class FakeFrameworkUi : public FrameworkUi {
public:
    SaveAnswer AskSaveChanges(const std::string& text) override {
        asked.push_back(text);
        if (answers.empty()) {
            return SaveAnswer::Cancel;
        }
        const SaveAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> AskSavePath(const std::string& suggestedPath) override {
        suggested.push_back(suggestedPath);
        return savePath;
    }
    bool Confirm(const std::string& text) override {
        confirmations.push_back(text);
        return confirmAnswer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void DocumentAdded(CdocMain& document) override { added.push_back(&document); }
    void DocumentRemoving(CdocMain& document) override { removed.push_back(&document); }
    void TitleChanged(CdocMain&) override { ++titleChanges; }
    void RecentFilesChanged() override { ++recentChanges; }
    DiskAnswer AskDiskChanged(const std::string& text) override {
        diskQuestions.push_back(text);
        if (diskAnswers.empty()) {
            return DiskAnswer::Cancel;
        }
        const DiskAnswer answer = diskAnswers.front();
        diskAnswers.pop_front();
        return answer;
    }
    void ShowDiskBar(CdocMain&, DiskBar shown, const std::string& text) override {
        bar = shown;
        barText = text;
    }

    std::deque<SaveAnswer> answers;
    std::deque<DiskAnswer> diskAnswers;
    std::vector<std::string> diskQuestions;
    DiskBar bar = DiskBar::None;
    std::string barText;
    // While this is unset, the path question returns no path.
    std::optional<std::string> savePath;
    bool confirmAnswer = true;
    std::vector<std::string> asked;
    std::vector<std::string> suggested;
    std::vector<std::string> confirmations;
    std::vector<std::string> messages;
    // Plain pointers, for comparing which documents came and went; this class does not own them.
    std::vector<CdocMain*> added;
    std::vector<CdocMain*> removed;
    int titleChanges = 0;
    int recentChanges = 0;
};
