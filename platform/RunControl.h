#pragma once
// Who has a run of Qel: the user, or the programs that drive it over the
// bus. One owner keeps the state and its transitions; what follows from it
// (where a message goes, which documents close unasked, whether the run
// ends) is decided by the pure functions below, from the state alone.
//
// A run the user started is the user's. A run started for automation
// (-Automation, -Embedding) is its clients' until a client lets go while
// CloseAfterScript is 0 (the flag a client writes is kept and read only
// then, so the client's own batch after the write runs as before), a
// user's second start hands it a file, or the user is asked about a
// document of the user's as the last client lets go. Once the user's, it
// stays the user's: a client that writes 1 later does not take it back.

enum class ERunMode { Plain, Automation, Embedding };

// What raised a message: a client's call (its answer carries it), the
// user's own input (a menu command, a key, a click, a dialog the user
// opened), or neither (a paint's recalculation, a timer, a fetch).
enum class EMessageOrigin { ClientCall, UserInput, Neither };
// Where the message goes.
enum class EMessageRoute { CallAnswer, Box, Log };

// Whose a document is: the clients' when a client's call opened, merged or
// made it and no input of the user changed it; else the user's.
enum class EDocOwner { Clients, User };

// How the run is brought to its end.
enum class ERunEnd { LastClientReleased, LastClientDied, Sigterm, Sigint, FileExit };

// What happens to a modified document at that end.
enum class EDocAtEnd {
    Stays,         // the run does not end by it
    ClosesUnasked, // closed without the save question
    Asked,         // the save question shows; Cancel keeps it and the run
};

class CRunControl {
public:
    explicit CRunControl(ERunMode mode = ERunMode::Plain);

    ERunMode Mode() const { return m_Mode; }
    bool StartedForAutomation() const { return m_Mode != ERunMode::Plain; }
    bool UserHasControl() const { return m_UserControl; }
    int CloseAfterScript() const { return m_CloseAfterScript; }

    // A client wrote CloseAfterScript: kept for the release; nothing else
    // changes now.
    void WriteCloseAfterScript(int flag) { m_CloseAfterScript = flag; }
    // A client let go (Release, or it left the bus); `last`: no other client
    // holds the run. True when the run closes for its clients now.
    bool ClientLetGo(bool last);
    // A user's second start handed a file to this run.
    void HandOff() { m_UserControl = true; }
    // A question about a document of the user's was shown as the run closed
    // for its clients: whatever the answer, the run is the user's.
    void UserAsked() { m_UserControl = true; }
    // While the run closes for its clients (ClientLetGo returned true, the
    // windows closing).
    bool ClosingForClients() const { return m_ClosingForClients; }
    void SetClosingForClients(bool closing) { m_ClosingForClients = closing; }

private:
    ERunMode m_Mode;
    bool m_UserControl;
    int m_CloseAfterScript = 1;
    bool m_ClosingForClients = false;
};

// Where a message of that origin goes in that state.
EMessageRoute RouteOf(const CRunControl& control, EMessageOrigin origin);
// Whether the run ends at that end, once every question asked was answered
// Yes or No (a document's Cancel keeps the run).
bool EndsRun(const CRunControl& control, ERunEnd end);
// What happens to a modified document of that owner at that end; a
// document that is not modified closes unasked whenever the run ends.
EDocAtEnd DocumentAtEnd(const CRunControl& control, ERunEnd end, EDocOwner owner);
