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
enum class Clients { None, One, Two, OneDies };
enum class UserInput { None, OpenedAFile, ChangedAClientsDocument, MadeADocument };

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
    case Clients::OneDies: return "two clients, one dies";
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
    }
    return "?";
}
const char* Name(EMessageOrigin v)
{
    switch (v) {
    case EMessageOrigin::ClientCall: return "a client's call";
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
    bool operator==(const Outcome&) const = default;
};

std::string Describe(const Outcome& o)
{
    std::string s = o.route == EMessageRoute::Box ? "box" : o.route == EMessageRoute::Log ? "log" : "call's answer";
    s += "; unasked:";
    for (const std::string& d : o.closedUnasked)
        s += " " + d;
    s += "; asked:";
    for (const std::string& d : o.asked)
        s += " " + d;
    s += o.ends ? "; ends" : "; stays";
    s += o.usersAfter ? "; the user's" : "; the clients'";
    return s;
}

std::vector<Document> Documents(const Row& row)
{
    std::vector<Document> docs;
    // Clients merged a document (a merge leaves it modified).
    if (row.clients != Clients::None)
        docs.push_back({"merged", row.input == UserInput::ChangedAClientsDocument ? EDocOwner::User : EDocOwner::Clients});
    if (row.input == UserInput::MadeADocument)
        docs.push_back({"new", EDocOwner::User});
    return docs;
}

// The run driven through its transitions as the application drives them,
// and the decisions asked of it.
Outcome Drive(const Row& row)
{
    CRunControl control(row.mode);
    const bool clients = row.clients != Clients::None;
    if (clients) {
        control.WriteCloseAfterScript(row.flag == FlagHistory::One ? 1 : 0);
        if (row.flag == FlagHistory::ZeroThenOne)
            control.WriteCloseAfterScript(1);
    }
    // The second client dies while the first one still holds the run.
    if (row.clients == Clients::OneDies)
        control.ClientLetGo(false);
    Outcome out;
    out.route = RouteOf(control, row.origin);
    const std::vector<Document> docs = Documents(row);
    bool ends = false;
    switch (row.end) {
    case ERunEnd::LastClientReleased:
    case ERunEnd::LastClientDied:
        // Without a client, the grace after the last call lets go as a
        // release does; with two, the first release is not the last.
        if (row.clients == Clients::Two)
            control.ClientLetGo(false);
        ends = control.ClientLetGo(true);
        if (ends)
            control.SetClosingForClients(true);
        break;
    case ERunEnd::Sigterm:
    case ERunEnd::Sigint:
    case ERunEnd::FileExit:
        ends = EndsRun(control, row.end);
        break;
    }
    if (ends) {
        // The clients' documents first, as the windows close in their order.
        for (const Document& d : docs) {
            switch (DocumentAtEnd(control, row.end, d.owner)) {
            case EDocAtEnd::ClosesUnasked: out.closedUnasked.push_back(d.name); break;
            case EDocAtEnd::Asked:
                if (control.ClosingForClients())
                    control.UserAsked();
                out.asked.push_back(d.name);
                break;
            case EDocAtEnd::Stays: break;
            }
        }
    }
    out.ends = ends;
    out.usersAfter = control.UserHasControl();
    return out;
}

// What the row must give, said rule by rule.
Outcome Expected(const Row& row)
{
    const bool automation = row.mode != ERunMode::Plain;
    const bool clients = row.clients != Clients::None;
    const int flagAtRelease = row.flag == FlagHistory::One || !clients ? 1 : row.flag == FlagHistory::Zero ? 0 : 1;
    // The flag takes effect at a release: a client that dies with the flag
    // at 0 leaves the run to the user before the message comes; a write
    // alone changes nothing.
    bool users = !automation || (row.clients == Clients::OneDies && flagAtRelease == 0);
    Outcome out;
    // A client's call answers with what it met; what the user's own input
    // raised shows; the rest shows only where a user has the run.
    out.route = row.origin == EMessageOrigin::ClientCall ? EMessageRoute::CallAnswer
                : row.origin == EMessageOrigin::UserInput || users ? EMessageRoute::Box
                                                                    : EMessageRoute::Log;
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

} // namespace

TEST(RunControl, EveryCombinationFollowsTheRules)
{
    for (ERunMode mode : {ERunMode::Plain, ERunMode::Automation, ERunMode::Embedding})
        for (FlagHistory flag : {FlagHistory::One, FlagHistory::Zero, FlagHistory::ZeroThenOne})
            for (Clients clients : {Clients::None, Clients::One, Clients::Two, Clients::OneDies})
                for (UserInput input : {UserInput::None, UserInput::OpenedAFile, UserInput::ChangedAClientsDocument,
                                        UserInput::MadeADocument})
                    for (EMessageOrigin origin :
                         {EMessageOrigin::ClientCall, EMessageOrigin::UserInput, EMessageOrigin::Neither})
                        for (ERunEnd end : {ERunEnd::LastClientReleased, ERunEnd::LastClientDied, ERunEnd::Sigterm,
                                            ERunEnd::Sigint, ERunEnd::FileExit}) {
                            const Row row{mode, flag, clients, input, origin, end};
                            const Outcome got = Drive(row);
                            const Outcome want = Expected(row);
                            EXPECT_EQ(got, want) << Name(mode) << ", " << Name(flag) << ", " << Name(clients) << ", "
                                                 << Name(input) << ", a message from " << Name(origin) << ", ended by "
                                                 << Name(end) << ": got " << Describe(got) << ", want "
                                                 << Describe(want);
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
        // One client of two left the run to the user as it died.
        {"a client died with the flag at 0",
         {ERunMode::Embedding, FlagHistory::Zero, Clients::OneDies, UserInput::None, EMessageOrigin::Neither,
          ERunEnd::LastClientReleased},
         {EMessageRoute::Box, {}, {}, false, true}},
        // The user's own File > Exit while a client holds the run.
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
    EXPECT_FALSE(control.UserHasControl());
    control.WriteCloseAfterScript(0);
    EXPECT_FALSE(control.UserHasControl());
    control.WriteCloseAfterScript(1);
    control.HandOff();
    EXPECT_TRUE(control.UserHasControl());
    control.WriteCloseAfterScript(1);
    EXPECT_FALSE(control.ClientLetGo(true));
    EXPECT_TRUE(control.UserHasControl());
    EXPECT_EQ(RouteOf(control, EMessageOrigin::Neither), EMessageRoute::Box);

    // One client let go with the flag at 0; the other writes 1 and lets go.
    CRunControl two(ERunMode::Automation);
    two.WriteCloseAfterScript(0);
    EXPECT_FALSE(two.ClientLetGo(false));
    EXPECT_TRUE(two.UserHasControl());
    two.WriteCloseAfterScript(1);
    EXPECT_TRUE(two.UserHasControl());
    EXPECT_FALSE(two.ClientLetGo(true));
    EXPECT_TRUE(two.UserHasControl());

    CRunControl asked(ERunMode::Embedding);
    EXPECT_TRUE(asked.ClientLetGo(true));
    asked.UserAsked();
    EXPECT_TRUE(asked.UserHasControl());
    EXPECT_FALSE(EndsRun(asked, ERunEnd::LastClientReleased));
}
