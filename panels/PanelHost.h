#pragma once

class CdocMain;

// What a panel asks of the window that holds it: the level it works on.
class PanelHost {
public:
    virtual ~PanelHost() = default;

    // The document of the active level window, or null when no level is active.
    virtual CdocMain* GetActiveDocument() const = 0;
};
