// Who has a run of Qel, over every combination of how it was started, what
// its clients wrote and did, what the user did, where a message came from
// and how the run ends: which boxes show, which go to the log, which
// documents close unasked, which are asked, and whether the run ends.
#include "platform/RunControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum class FlagHistory { One, Zero, ZeroThenOne };
// The clients, and where they stand when the message comes: none; one that
// works; two that work; two, the first of which let go (the other still
// works); two, one of which died; one that works beside a one-shot caller
// that made one call and left.
enum class Clients { None, One, Two, TwoFirstLetGo, OneDies, OneShotBeside };
// What the user did: opened a file, changed the clients' document, made a
// document after the clients' merge, or made one before it (first in the
// close order).
enum class UserInput { None, OpenedAFile, ChangedAClientsDocument, MadeADocument, MadeADocumentFirst };

const char* Name(ERunMode v)
{
    switch (v) {
    case ERunMode::Plain: return "plain";
    case ERunMode::Automation: return "-Automation";
    case ERunMode::Embedding: return "-Embedding";
    }
    return "?";
}
const char* Name(FlagHistory v)
{
    switch (v) {
    case FlagHistory::One: return "flag 1";
    case FlagHistory::Zero: return "flag 0";
    case FlagHistory::ZeroThenOne: return "flag 0 then 1";
    }
    return "?";
}
const char* Name(Clients v)
{
    switch (v) {
    case Clients::None: return "no client";
    case Clients::One: return "one client";
    case Clients::Two: return "two clients";
    case Clients::TwoFirstLetGo: return "two clients, the first let go";
    case Clients::OneDies: return "two clients, one dies";
    case Clients::OneShotBeside: return "one client and a one-shot caller that left";
    }
    return "?";
}
const char* Name(UserInput v)
{
    switch (v) {
    case UserInput::None: return "no input";
    case UserInput::OpenedAFile: return "the user opened a file";
    case UserInput::ChangedAClientsDocument: return "the user changed a client's document";
    case UserInput::MadeADocument: return "the user made a document";
    case UserInput::MadeADocumentFirst: return "the user made a document before the clients' merge";
    }
    return "?";
}
const char* Name(EMessageOrigin v)
{
    switch (v) {
    case EMessageOrigin::ClientCall: return "a client's call";
    case EMessageOrigin::EditorRun: return "the editor's script";
    case EMessageOrigin::UserInput: return "the user's input";
    case EMessageOrigin::Neither: return "neither";
    }
    return "?";
}
const char* Name(ERunEnd v)
{
    switch (v) {
    case ERunEnd::LastClientReleased: return "release";
    case ERunEnd::LastClientDied: return "a client's death";
    case ERunEnd::Sigterm: return "SIGTERM";
    case ERunEnd::Sigint: return "SIGINT";
    case ERunEnd::FileExit: return "File > Exit";
    }
    return "?";
}
const char* Name(EMessageRoute v)
{
    switch (v) {
    case EMessageRoute::CallAnswer: return "call's answer";
    case EMessageRoute::EditorOutput: return "editor's output";
    case EMessageRoute::Box: return "box";
    case EMessageRoute::Log: return "log";
    case EMessageRoute::LogThenBox: return "log, box once the clients have gone";
    }
    return "?";
}

// A modified document at the end: the clients' merge, the user's change or
// the user's new document. A file the user opened and did not change has no
// question to ask and is left out.
struct Document {
    std::string name;
    EDocOwner owner;
};

struct Row {
    ERunMode mode;
    FlagHistory flag;
    Clients clients;
    UserInput input;
    EMessageOrigin origin;
    ERunEnd end;
};

struct Outcome {
    EMessageRoute route = EMessageRoute::Box;
    std::vector<std::string> closedUnasked;
    std::vector<std::string> asked;
    bool ends = false;
    bool usersAfter = false;
    // A client let go while another was still connected, and the run was
    // told to close then.
    bool closedUnderAClient = false;
    bool operator==(const Outcome&) const = default;
};

std::string Describe(const Outcome& o)
{
    std::string s = Name(o.route);
    s += "; unasked:";
    for (const std::string& d : o.closedUnasked)
        s += " " + d;
    s += "; asked:";
    for (const std::string& d : o.asked)
        s += " " + d;
    s += o.ends ? "; ends" : "; stays";
    s += o.usersAfter ? "; the user's" : "; the clients'";
    if (o.closedUnderAClient)
        s += "; closed while a client was connected";
    return s;
}

std::vector<Document> Documents(const Row& row)
{
    std::vector<Document> docs;
    if (row.input == UserInput::MadeADocumentFirst)
        docs.push_back({"new", EDocOwner::User});
    // Clients merged a document (a merge leaves it modified).
    if (row.clients != Clients::None)
        docs.push_back({"merged", row.input == UserInput::ChangedAClientsDocument ? EDocOwner::User : EDocOwner::Clients});
    if (row.input == UserInput::MadeADocument)
        docs.push_back({"new", EDocOwner::User});
    return docs;
}

// Clients connected when the message comes.
int ConnectedAtTheMessage(Clients clients)
{
    switch (clients) {
    case Clients::None: return 0;
    case Clients::Two: return 2;
    case Clients::One:
    case Clients::TwoFirstLetGo:
    case Clients::OneDies:
    case Clients::OneShotBeside: return 1;
    }
    return 0;
}

// The run driven through its transitions as the automation server and the
// windows drive them, its documents closed by the application's own close
// order, and the decisions asked of it.
Outcome Drive(const Row& row)
{
    CRunControl control(row.mode);
    // Only a run started for automation counts its callers.
    const bool counted = row.mode != ERunMode::Plain;
    const int callers = row.clients == Clients::None ? 0 : row.clients == Clients::One ? 1 : 2;
    if (counted)
        for (int i = 0; i < callers; ++i)
            control.ClientCame();
    if (row.clients != Clients::None) {
        control.WriteCloseAfterScript(row.flag == FlagHistory::One ? 1 : 0);
        if (row.flag == FlagHistory::ZeroThenOne)
            control.WriteCloseAfterScript(1);
    }
    Outcome out;
    switch (row.clients) {
    // The second client dies, or lets go, while the first one still works.
    case Clients::OneDies:
    case Clients::TwoFirstLetGo: out.closedUnderAClient = control.ClientLetGo(counted); break;
    // A caller that made one call and left holds nothing and reads nothing.
    case Clients::OneShotBeside:
        if (counted)
            control.CallerLeft();
        break;
    default: break;
    }
    out.route = RouteOf(control, row.origin);
    const std::vector<Document> docs = Documents(row);
    switch (row.end) {
    case ERunEnd::LastClientReleased:
    case ERunEnd::LastClientDied: {
        // Without a client, the grace after the last call lets go as a
        // release does; with two, the first release is not the last.
        if (row.clients == Clients::Two)
            out.closedUnderAClient = control.ClientLetGo(counted);
        const bool closes = row.clients == Clients::None ? control.GraceOver() : control.ClientLetGo(counted);
        if (closes)
            control.EndBegins(row.end);
        break;
    }
    case ERunEnd::Sigterm:
    case ERunEnd::Sigint:
    case ERunEnd::FileExit: control.EndBegins(row.end); break;
    }
    if (control.Ending()) {
        out.ends = EndsRun(control, *control.Ending());
        std::vector<EDocOwner> owners;
        for (const Document& d : docs)
            owners.push_back(d.owner);
        std::vector<bool> asked(docs.size(), false);
        CloseDocumentsAtEnd(control, owners, [&](size_t i) {
            asked[i] = true;
            return true;
        });
        for (size_t i = 0; i < docs.size(); ++i)
            (asked[i] ? out.asked : out.closedUnasked).push_back(docs[i].name);
    }
    out.usersAfter = control.UserHasControl();
    return out;
}

// The flag as the last release reads it.
int FlagAtRelease(const Row& row)
{
    return row.flag == FlagHistory::One || row.clients == Clients::None ? 1 : row.flag == FlagHistory::Zero ? 0 : 1;
}

// What the row must give, said rule by rule.
Outcome Expected(const Row& row)
{
    const bool automation = row.mode != ERunMode::Plain;
    const int flagAtRelease = FlagAtRelease(row);
    // The flag takes effect at a release: a client that dies or lets go
    // with the flag at 0 leaves the run to the user before the message
    // comes; a write alone, or a one-shot caller's leaving, changes nothing.
    const bool letGoBefore = row.clients == Clients::OneDies || row.clients == Clients::TwoFirstLetGo;
    bool users = !automation || (letGoBefore && flagAtRelease == 0);
    Outcome out;
    // A client's call answers with what it met, an editor's script has it
    // in its output; what the user's own input raised shows; the rest shows
    // only where a user has the run, and while a client of a run started for
    // automation still works in it only once the clients have gone.
    switch (row.origin) {
    case EMessageOrigin::ClientCall: out.route = EMessageRoute::CallAnswer; break;
    case EMessageOrigin::EditorRun: out.route = EMessageRoute::EditorOutput; break;
    case EMessageOrigin::UserInput: out.route = EMessageRoute::Box; break;
    case EMessageOrigin::Neither:
        out.route = !users                                                        ? EMessageRoute::Log
                    : automation && ConnectedAtTheMessage(row.clients) > 0 ? EMessageRoute::LogThenBox
                                                                                  : EMessageRoute::Box;
        break;
    }
    const std::vector<Document> docs = Documents(row);
    if (row.end == ERunEnd::Sigterm || row.end == ERunEnd::Sigint) {
        out.ends = true;
        for (const Document& d : docs)
            out.closedUnasked.push_back(d.name);
    } else if (row.end == ERunEnd::FileExit) {
        out.ends = true;
        for (const Document& d : docs)
            out.asked.push_back(d.name);
    } else {
        // The last release (or death, or the grace) reads the flag.
        users = users || flagAtRelease == 0;
        out.ends = !users;
        if (out.ends) {
            bool asked = false;
            for (const Document& d : docs) {
                // Once a question was asked the run is the user's, and a
                // document after it is asked about too.
                if (d.owner == EDocOwner::User || asked) {
                    out.asked.push_back(d.name);
                    asked = true;
                } else {
                    out.closedUnasked.push_back(d.name);
                }
            }
            users = asked;
        }
    }
    out.usersAfter = users;
    return out;
}

// The rows where the answer changed when the connected clients became a
// column: a message raised by neither a call nor the user's input, in a run
// started for automation that the user has while a client still works in
// it, waits in the log for the clients to go instead of a box that would
// hold the client's next call. (And the editor's script, a route of its
// own that the message routing always had beside the table.)
bool ChangedByTheClientsColumn(const Row& row, const Outcome& now)
{
    return row.origin == EMessageOrigin::Neither && now.route == EMessageRoute::LogThenBox;
}

} // namespace

TEST(RunControl, EveryCombinationFollowsTheRules)
{
    int changed = 0;
    int rows = 0;
    for (ERunMode mode : {ERunMode::Plain, ERunMode::Automation, ERunMode::Embedding})
        for (FlagHistory flag : {FlagHistory::One, FlagHistory::Zero, FlagHistory::ZeroThenOne})
            for (Clients clients : {Clients::None, Clients::One, Clients::Two, Clients::TwoFirstLetGo,
                                    Clients::OneDies, Clients::OneShotBeside})
                for (UserInput input : {UserInput::None, UserInput::OpenedAFile, UserInput::ChangedAClientsDocument,
                                        UserInput::MadeADocument, UserInput::MadeADocumentFirst})
                    for (EMessageOrigin origin : {EMessageOrigin::ClientCall, EMessageOrigin::EditorRun,
                                                  EMessageOrigin::UserInput, EMessageOrigin::Neither})
                        for (ERunEnd end : {ERunEnd::LastClientReleased, ERunEnd::LastClientDied, ERunEnd::Sigterm,
                                            ERunEnd::Sigint, ERunEnd::FileExit}) {
                            const Row row{mode, flag, clients, input, origin, end};
                            const Outcome got = Drive(row);
                            const Outcome want = Expected(row);
                            ++rows;
                            changed += ChangedByTheClientsColumn(row, want) ? 1 : 0;
                            EXPECT_EQ(got, want) << Name(mode) << ", " << Name(flag) << ", " << Name(clients) << ", "
                                                 << Name(input) << ", a message from " << Name(origin) << ", ended by "
                                                 << Name(end) << ": got " << Describe(got) << ", want "
                                                 << Describe(want);
                        }
    RecordProperty("rows", rows);
    RecordProperty("rows_changed_by_the_clients_column", changed);
}

// The route alone over every state a run reaches: who has control, how many
// clients are connected (the column), where the message came from.
TEST(RunControl, TheRouteTableHasTheConnectedClientsAsAColumn)
{
    struct Case {
        ERunMode mode;
        bool users;
        int connected;
        EMessageOrigin origin;
        EMessageRoute want;
    };
    std::vector<Case> cases;
    for (ERunMode mode : {ERunMode::Plain, ERunMode::Automation})
        for (bool users : {false, true})
            for (int connected : {0, 1, 2})
                for (EMessageOrigin origin : {EMessageOrigin::ClientCall, EMessageOrigin::EditorRun,
                                              EMessageOrigin::UserInput, EMessageOrigin::Neither}) {
                    if (mode == ERunMode::Plain && !users)
                        continue; // a plain run is the user's from its start
                    EMessageRoute want = EMessageRoute::Box;
                    if (origin == EMessageOrigin::ClientCall)
                        want = EMessageRoute::CallAnswer;
                    else if (origin == EMessageOrigin::EditorRun)
                        want = EMessageRoute::EditorOutput;
                    else if (origin == EMessageOrigin::Neither && !users)
                        want = EMessageRoute::Log;
                    else if (origin == EMessageOrigin::Neither && mode != ERunMode::Plain && connected > 0)
                        want = EMessageRoute::LogThenBox;
                    cases.push_back({mode, users, connected, origin, want});
                }
    for (const Case& c : cases) {
        CRunControl control(c.mode);
        for (int i = 0; i < c.connected; ++i)
            control.ClientCame();
        if (c.users)
            control.HandOff();
        EXPECT_EQ(control.ClientsConnected(), c.connected);
        EXPECT_EQ(RouteOf(control, c.origin), c.want)
            << Name(c.mode) << (c.users ? ", the user's" : ", nobody's") << ", " << c.connected
            << " connected, from " << Name(c.origin) << ": got " << Name(RouteOf(control, c.origin));
    }
}

// The rows the findings name, each spelled out.
TEST(RunControl, TheNamedCasesHold)
{
    struct Case {
        const char* what;
        Row row;
        Outcome want;
    };
    const Case cases[] = {
        // A client's batch with nobody at the screen: nothing holds its calls.
        {"a batch: a paint's message while the client works",
         {ERunMode::Automation, FlagHistory::One, Clients::One, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::Log, {"merged"}, {}, true, false}},
        // CloseAfterScript 0 is read at the release: until then the client's
        // batch goes on as before.
        {"flag 0 written, a paint's message before the release",
         {ERunMode::Automation, FlagHistory::Zero, Clients::One, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::Log, {}, {}, false, true}},
        // A wrote 0 and works on; B, which never wrote it, let go: the run is
        // the user's, but A's next call meets no box (before the column: a
        // box held it).
        {"a second client's release while the first works on",
         {ERunMode::Automation, FlagHistory::Zero, Clients::TwoFirstLetGo, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::LogThenBox, {}, {}, false, true}},
        // A one-shot caller that left read nothing: the run is nobody's still.
        {"a one-shot caller left while a client works",
         {ERunMode::Automation, FlagHistory::Zero, Clients::OneShotBeside, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::Log, {}, {}, false, true}},
        // The document the user changed is asked about, and the asking makes
        // the run the user's.
        {"the user renamed a variable of the merge, then the release",
         {ERunMode::Automation, FlagHistory::One, Clients::One, UserInput::ChangedAClientsDocument,
          EMessageOrigin::Neither, ERunEnd::LastClientReleased},
         {EMessageRoute::Log, {}, {"merged"}, true, true}},
        {"the user made a document, then the release",
         {ERunMode::Automation, FlagHistory::One, Clients::One, UserInput::MadeADocument, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::Log, {"merged"}, {"new"}, true, true}},
        // One client of two left the run to the user as it died; the other
        // still works in it.
        {"a client died with the flag at 0",
         {ERunMode::Embedding, FlagHistory::Zero, Clients::OneDies, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::LogThenBox, {}, {}, false, true}},
        // The user's own File > Exit (or the close box) while a client holds
        // the run.
        {"File > Exit with the merged document",
         {ERunMode::Automation, FlagHistory::One, Clients::One, UserInput::None, EMessageOrigin::UserInput,
          ERunEnd::FileExit},
         {EMessageRoute::Box, {}, {"merged"}, true, false}},
        {"SIGTERM over everything",
         {ERunMode::Automation, FlagHistory::One, Clients::Two, UserInput::MadeADocument, EMessageOrigin::Neither,
          ERunEnd::Sigterm},
         {EMessageRoute::Log, {"merged", "new"}, {}, true, false}},
        {"a plain run never ends by its clients",
         {ERunMode::Plain, FlagHistory::One, Clients::One, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::Box, {}, {}, false, true}},
        // Two clients keep the flag at 1; the first lets go while the other
        // still works: the run closes only at the last release.
        {"two clients with the flag at 1, the first lets go",
         {ERunMode::Automation, FlagHistory::One, Clients::TwoFirstLetGo, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::Log, {"merged"}, {}, true, false}},
        // The user's document comes first in the close order: its question
        // leaves the run to the user, who is asked about the clients' merge
        // after it too.
        {"the user made a document before the clients' merge, then the release",
         {ERunMode::Automation, FlagHistory::One, Clients::One, UserInput::MadeADocumentFirst,
          EMessageOrigin::Neither, ERunEnd::LastClientReleased},
         {EMessageRoute::Log, {}, {"new", "merged"}, true, true}},
    };
    for (const Case& c : cases) {
        const Outcome got = Drive(c.row);
        EXPECT_EQ(got, c.want) << c.what << ": got " << Describe(got) << ", want " << Describe(c.want);
    }
}

// A hand-off and a question asked at the close make the run the user's for
// good; a write of the flag changes nothing by itself.
TEST(RunControl, TheUsersRunStaysTheUsers)
{
    CRunControl control(ERunMode::Automation);
    control.ClientCame();
    EXPECT_FALSE(control.UserHasControl());
    control.WriteCloseAfterScript(0);
    EXPECT_FALSE(control.UserHasControl());
    control.WriteCloseAfterScript(1);
    control.HandOff();
    EXPECT_TRUE(control.UserHasControl());
    control.WriteCloseAfterScript(1);
    EXPECT_FALSE(control.ClientLetGo());
    EXPECT_TRUE(control.UserHasControl());
    EXPECT_EQ(RouteOf(control, EMessageOrigin::Neither), EMessageRoute::Box);

    // One client let go with the flag at 0; the other writes 1 and lets go.
    CRunControl two(ERunMode::Automation);
    two.ClientCame();
    two.ClientCame();
    two.WriteCloseAfterScript(0);
    EXPECT_FALSE(two.ClientLetGo());
    EXPECT_TRUE(two.UserHasControl());
    EXPECT_EQ(RouteOf(two, EMessageOrigin::Neither), EMessageRoute::LogThenBox);
    two.WriteCloseAfterScript(1);
    EXPECT_TRUE(two.UserHasControl());
    EXPECT_FALSE(two.ClientLetGo());
    EXPECT_TRUE(two.UserHasControl());
    EXPECT_EQ(RouteOf(two, EMessageOrigin::Neither), EMessageRoute::Box);

    // The question put as the run closes for its clients leaves it to the
    // user; one put at the user's own File > Exit does not.
    CRunControl asked(ERunMode::Embedding);
    asked.ClientCame();
    EXPECT_TRUE(asked.ClientLetGo());
    asked.EndBegins(ERunEnd::LastClientReleased);
    EXPECT_FALSE(CloseDocumentsAtEnd(asked, {EDocOwner::User}, [](size_t) { return false; }));
    asked.EndCancelled();
    EXPECT_TRUE(asked.UserHasControl());
    EXPECT_FALSE(EndsRun(asked, ERunEnd::LastClientReleased));

    CRunControl exits(ERunMode::Automation);
    exits.EndBegins(ERunEnd::FileExit);
    EXPECT_TRUE(CloseDocumentsAtEnd(exits, {EDocOwner::Clients}, [](size_t) { return true; }));
    EXPECT_FALSE(exits.UserHasControl());
}

// A signal that comes while the close order asks closes the rest unasked.
TEST(RunControl, ASignalDuringTheCloseOrderClosesTheRestUnasked)
{
    CRunControl control(ERunMode::Automation);
    control.EndBegins(ERunEnd::FileExit);
    std::vector<size_t> asked;
    EXPECT_TRUE(CloseDocumentsAtEnd(control, {EDocOwner::User, EDocOwner::User, EDocOwner::Clients}, [&](size_t i) {
        asked.push_back(i);
        control.EndBegins(ERunEnd::Sigterm);
        return true;
    }));
    EXPECT_EQ(asked, std::vector<size_t>{0});
}

// Whose a document is after a change: the clients' only where a client's
// call makes the change (an automation call, the editor's run, an online
// fetch, or what one of them queued); any other change is the user's,
// whatever delivered it. A computation's pump inside a call is no part of
// it.
TEST(RunControl, AChangeIsTheClientsOnlyInsideAClientsCall)
{
    struct Case {
        EDocOwner before;
        bool clientsCall;
        EDocOwner want;
    };
    const Case cases[] = {
        {EDocOwner::Clients, true, EDocOwner::Clients},
        {EDocOwner::Clients, false, EDocOwner::User},
        {EDocOwner::User, true, EDocOwner::User},
        {EDocOwner::User, false, EDocOwner::User},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OwnerAfterChange(c.before, c.clientsCall), c.want)
            << (c.before == EDocOwner::Clients ? "the clients'" : "the user's") << " document changed "
            << (c.clientsCall ? "inside" : "outside") << " a client's call";

    EXPECT_FALSE(ClientsCallRuns());
    {
        const CClientsCall call;
        EXPECT_TRUE(ClientsCallRuns());
        {
            const CClientsCall pump(false);
            EXPECT_FALSE(ClientsCallRuns());
            {
                // Work the call queued, run inside the pump.
                const CClientsCall queued;
                EXPECT_TRUE(ClientsCallRuns());
            }
            EXPECT_FALSE(ClientsCallRuns());
        }
        EXPECT_TRUE(ClientsCallRuns());
    }
    EXPECT_FALSE(ClientsCallRuns());
}
