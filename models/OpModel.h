#pragma once
// COpModel: the operations on variables as the dialog "Operations on
// Variables" runs them, without its controls. It shows operand lists seeded
// from the document, runs one of 28 operations at a time into a new variable
// that it owns until someone takes it, and records every run as a script
// line that replays the same work. Refusals go through ShowMessage.

#include <functional>
#include <string>
#include <vector>

class CPar;
class CQelDoc;
struct CNewVariablesDialogProfile;

using ParList = std::vector<CPar*>;

// Index of an operation in the dialog's list.
enum OperationIndex : int {
    OP_RENAME = 0,
    OP_COPY,
    OP_SHIFT,
    OP_JOIN,
    OP_SYNC,
    OP_NOTSYNC,
    OP_FIRSTAFTER,
    OP_FIRSTNAFTER,
    OP_LASTBEFORE,
    OP_SELECTTRIALS,
    OP_SELECTEVEN,
    OP_SELECTODD,
    OP_SELECTRANDOM,
    OP_ISIFILTER,
    OP_INTERVALFILTER,
    OP_FIRSTININTERVAL,
    OP_LASTININTERVAL,
    OP_STARTOFINTERVAL,
    OP_ENDOFINTERVAL,
    OP_MAKEINTERVALS,
    OP_MAKEINTFROMSTART,
    OP_MAKEINTFROMEND,
    OP_INTOPPOSITE,
    OP_INTAND,
    OP_INTOR,
    OP_INTSIZE,
    OP_INTFIND,
    OP_POSITIONSPEED,
    OP_COUNT
};

// Which member lists an operand list shows, in this order.
enum OperandKinds : int {
    OPERANDS_HIDDEN = 0,
    OPERANDS_TIMESTAMP = 1,
    OPERANDS_INTERVAL = 2,
    OPERANDS_CONTINUOUS = 4,
};

// What the dialog shows for one operation. A null label hides the field; a
// null default leaves the field's text as it was.
struct COpLayout {
    int m_FirstKinds;
    const char* m_FirstLabel;
    int m_SecondKinds;
    const char* m_SecondLabel;
    const char* m_Par1Label;
    const char* m_Par1Default;
    const char* m_Par2Label;
    const char* m_Par2Default;
    const char* m_Meaning;
};

// The name shown in the list ("Rename" ... "PositionSpeed"); null outside 0-27.
const char* GetOperationName(int op);
// The layout of an operation; that of Rename outside 0-27.
const COpLayout& GetOperationLayout(int op);

// A parameter number: a decimal number with optional blanks around it and
// nothing else, finite; written so that the script language reads the same
// text back. 0 when the text is anything else.
int ParseOperationNumber(const std::string& text, double& value);
int ParseOperationInteger(const std::string& text, int& value);
// The trial list of SelectTrials ("1-10, 15"): two numbers per comma-separated
// piece. 0 with the message in error when it cannot be read.
int ParseTrialList(const std::string& text, std::vector<int>& numbers, std::string& error);

class COpModel {
public:
    explicit COpModel(CQelDoc* doc);
    ~COpModel();
    COpModel(const COpModel&) = delete;
    COpModel& operator=(const COpModel&) = delete;

    // Selects the operation (-1 or anything outside 0-27 selects nothing),
    // refills both operand lists and puts its defaults into the parameters.
    void SetOperation(int op);
    // The run button: checks the result name, resolves a collision, runs.
    // 1 when a variable was made (or renamed).
    int Run();
    // The selected operation with the current members, names already checked.
    int RunOperation();

    // Empty when the name is acceptable, else the message.
    static std::string CheckResultName(const std::string& name);
    // True when a variable of the document (of any kind) or a result made
    // so far has exactly this name.
    bool NameExists(const std::string& name) const;
    // Sync1 becomes Sync1_1, Sync1_1 becomes Sync1_2, until no operand has it.
    void MakeUniqueResultName();

    CPar* GetFirstOperand() const;
    CPar* GetSecondOperand() const;
    // The recorded lines, each followed by "\r\n", as a script file holds them.
    std::string GetScriptText() const;
    // Hands the variables made so far to the caller, in the order made.
    ParList TakeNewVariables();

    // The dialog's start from the "NewVariablesDialog" settings: a stored
    // operation outside 1-27 selects Sync, an empty name is "NewEvent".
    void LoadProfile(const CNewVariablesDialogProfile& profile);
    // What Close stores.
    void SaveProfile(CNewVariablesDialogProfile& profile) const;
    // Close: the results join the document in the order made (events sorted,
    // repeats removed), the lists are rebuilt and the views told. The number
    // of variables added.
    int HandOverToDocument();

    // Asked when the result name exists and unique names are not generated
    // automatically: 1 when the user asks for generated names from now on.
    // Without it the run stops.
    std::function<int(const std::string& name)> m_AskUniqueName;
    // The status bar's message (why a rename closed windows).
    std::function<void(const std::string& text)> m_ShowStatus;

    CQelDoc* m_pDoc;
    ParList m_TimestampVars;
    ParList m_IntervalVars;
    ParList m_ContinuousVars;
    // Owned until taken: every variable made, in the order made.
    ParList m_NewVars;
    // The two operand lists as shown, and the selected entry of each (-1 none).
    ParList m_FirstList;
    ParList m_SecondList;
    int m_FirstOperand = -1;
    int m_SecondOperand = -1;
    int m_Operation = -1;
    std::string m_ResultName = "New_event";
    std::string m_Par1 = "-0.1";
    std::string m_Par2 = "0.1";
    // The outcome of the last run.
    std::string m_Outcome;
    std::vector<std::string> m_ScriptLines;

private:
    void FillList(ParList& list, int kinds, int& selection);
    // Files a finished result: member list of its kind, new variables, and
    // the operand lists as asked.
    void Keep(CPar* result, bool addFirst, bool addSecond, bool refillFirst, bool refillSecond);
    void Record(std::string& outcome, std::string& line);
    int Rename(CPar* var);
};
