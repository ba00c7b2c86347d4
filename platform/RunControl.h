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
// While a client of a run started for automation is still connected, no
// box that neither its call nor the user's input raised waits on the
// screen, whoever has the run: it would hold that client's next call.
#include <functional>
#include <optional>
#include <vector>

enum class ERunMode { Plain, Automation, Embedding };

// What raised a message: a client's call (its answer carries it), a script
// the script editor sent, the user's own input (a menu command, a key, a
// click, a dialog the user opened, the window's close box), or neither (a
// paint's recalculation, a timer, a fetch).
enum class EMessageOrigin { ClientCall, EditorRun, UserInput, Neither };
// Where the message goes: the call's answer, the editor's output, a box on
// the screen, the log, or the log now and a box once the last client has
// gone (the user has the run, a client still works in it).
enum class EMessageRoute { CallAnswer, EditorOutput, Box, Log, LogThenBox };

// Whose a document is: the clients' when a client's call opened, merged or
// made it and nothing but the clients' calls changed it since; else the
// user's.
enum class EDocOwner { Clients, User };

// Whose a document is after a change to it: a change made while Qel carries
// out a client's call (ClientsCallRuns) leaves it as it was; any other
// change, whatever event delivered it, makes it the user's.
EDocOwner OwnerAfterChange(EDocOwner before, bool clientsCall);

// A client's call that Qel carries out while it lives: an automation call,
// the editor's run of a script, an online source's fetch, or work one of
// them queued (a deferred recalculation, held work), which keeps the call's
// origin as held work keeps the user's. Qel dispatches these itself, in the
// few places it knows. `clients` false: what runs inside is no part of an
// outer call (a computation's pump hands out the user's focus moving away,
// which commits a typed value; a sheet's editor commits what the user typed,
// also when a window a call brings to the front ends the edit).
class CClientsCall {
public:
    explicit CClientsCall(bool clients = true);
    ~CClientsCall();
    CClientsCall(const CClientsCall&) = delete;
    CClientsCall& operator=(const CClientsCall&) = delete;
};
// Whether a client's call is carried out now (the innermost CClientsCall).
bool ClientsCallRuns();

// How the run is brought to its end.
enum class ERunEnd { LastClientReleased, LastClientDied, Sigterm, Sigint, FileExit };

// What happens to a modified document at that end.
enum class EDocAtEnd {
    Stays,         // the run does not end by it
    ClosesUnasked, // closed without the save question
    Asked,         // the save question is put; Cancel keeps it and the run
};

class CRunControl {
public:
    explicit CRunControl(ERunMode mode = ERunMode::Plain);

    ERunMode Mode() const { return m_Mode; }
    bool StartedForAutomation() const { return m_Mode != ERunMode::Plain; }
    bool UserHasControl() const { return m_UserControl; }
    int CloseAfterScript() const { return m_CloseAfterScript; }
    // Clients that called and have neither let go nor left the bus.
    int ClientsConnected() const { return m_Clients; }

    // A client wrote CloseAfterScript: kept for the release; nothing else
    // changes now.
    void WriteCloseAfterScript(int flag) { m_CloseAfterScript = flag; }
    // A caller made its first call: connected until it lets go or leaves.
    void ClientCame() { ++m_Clients; }
    // A client let go: Release, or a client that held the run left the bus
    // (`connected`: it was counted as connected; a second Release is not).
    // It reads the flag as the client left it: 0 leaves the run to the
    // user. True when the run closes for its clients now (no client left).
    bool ClientLetGo(bool connected = true);
    // A caller that held nothing (it made one call and left) is gone: it
    // reads no flag.
    void CallerLeft();
    // No caller came for the grace period: the run is let go as by the last
    // release. True when it closes for its clients now.
    bool GraceOver() { return ClientLetGo(false); }
    // The run no longer serves the bus: nobody is connected.
    void ClientsGone() { m_Clients = 0; }
    // A user's second start handed a file to this run.
    void HandOff() { m_UserControl = true; }

    // The windows close for that end (its questions come now), until it
    // is over or a Cancel keeps the run.
    void EndBegins(ERunEnd end) { m_Ending = end; }
    void EndCancelled() { m_Ending.reset(); }
    std::optional<ERunEnd> Ending() const { return m_Ending; }
    // While the run closes for its clients (the last let go).
    bool ClosingForClients() const
    {
        return m_Ending == ERunEnd::LastClientReleased || m_Ending == ERunEnd::LastClientDied;
    }
    // A question about a document was put at the end: when the run was
    // closing for its clients, it is the user's now, whatever the answer.
    void UserAsked()
    {
        if (ClosingForClients())
            m_UserControl = true;
    }

private:
    ERunMode m_Mode;
    bool m_UserControl;
    int m_CloseAfterScript = 1;
    int m_Clients = 0;
    std::optional<ERunEnd> m_Ending;
};

// Where a message of that origin goes in that state.
EMessageRoute RouteOf(const CRunControl& control, EMessageOrigin origin);
// Whether the run ends at that end, once every question asked was answered
// Yes or No (a document's Cancel keeps the run).
bool EndsRun(const CRunControl& control, ERunEnd end);
// What happens to a modified document of that owner at that end; a
// document that is not modified closes unasked whenever the run ends.
EDocAtEnd DocumentAtEnd(const CRunControl& control, ERunEnd end, EDocOwner owner);

// The close order at the end under way (Ending): the modified documents in
// the order their windows close, each closed unasked or asked about
// (`ask` puts the question for the document at that place and returns false
// for Cancel, which keeps the run and ends the walk); a question put while
// the run closes for its clients leaves it to the user. False when a
// Cancel kept the run. Without an end under way nothing is decided: true.
bool CloseDocumentsAtEnd(CRunControl& control, const std::vector<EDocOwner>& modified,
                         const std::function<bool(size_t)>& ask);
