// The interpreter: one Command at a time on the value stack. Numbers and
// texts are handled here; data values, subscripts and built-in calls are in
// ScriptData.cpp.

#include <cmath>

#include "scripting/NParser.h"

namespace {

// Counted in commands of the original list, so a fused operation of four commands uses up four.
constexpr int kPumpInterval = 100;

} // namespace

// Returns 0, the failure result of the operator helpers, so that they can report and leave in one
// statement. ExecuteAt turns that 0 into kExecError.
int CNParser::RunError(const std::string& text)
{
    m_ErrorText = text;
    ReportError();
    return 0;
}

// For use inside ExecuteAt, whose callers expect an address or a code; RunError's 0 would be taken
// there for a jump to address 0.
int CNParser::ExecError(const std::string& text)
{
    RunError(text);
    return kExecError;
}

// Makes the next entry current and grows the stack when needed. The entry still holds whatever was
// there before, so the caller must set its kind and value. References to other entries may not
// survive a push that grows the stack; a push that follows a pop reuses an existing entry and
// moves nothing.
CScriptValue& CNParser::Push()
{
    if (++m_Top >= m_StackSize) {
        m_Stack.resize(m_Top + 1);
        m_StackSize = static_cast<int>(m_Stack.size());
    }
    return m_Stack[m_Top];
}

void CNParser::PushNumber(double value)
{
    Push().SetNumber(value);
}

// The popped entry is not cleared or moved: the reference stays readable until the next push
// overwrites it. The operators rely on this and read their operands after popping both. On an
// empty stack a message is shown and m_Top stays as it is.
CScriptValue& CNParser::PopValue()
{
    if (m_Top < 0) {
        m_Host.ShowMessage("Stack Underflow");
        return m_Stack[0];
    }
    return m_Stack[m_Top--];
}

// The value a stack entry stands for: a reference to a local or a global is
// followed; anything else is itself.
const CScriptValue& CNParser::Operand(const CScriptValue& entry) const
{
    switch (entry.m_Kind) {
    case ScriptValueKind::Local:
        return m_Locals[entry.m_Index].m_Value;
    case ScriptValueKind::Global: {
        const std::vector<CScriptVariable>& globals = m_Globals->m_Variables;
        // The index is checked at each use because the list of globals is shared by all scripts
        // and can be emptied; a lost global reads as a default value.
        if (entry.m_Index >= 0 && entry.m_Index < static_cast<int>(globals.size()))
            return globals[entry.m_Index].m_Value;
        static const CScriptValue none;
        return none;
    }
    default:
        return entry;
    }
}

// The local or global that a variable operand below the member form names.
CScriptValue* CNParser::VariableSlot(int operand)
{
    // Locals are numbered from 0 and globals from kGlobalBase, so kGlobalBase + 2 is the third
    // global. Negative operands, and those between the last local and kGlobalBase, give null.
    // Member operands must be sorted out by the caller first.
    if (operand >= 0 && operand < static_cast<int>(m_Locals.size()))
        return &m_Locals[operand].m_Value;
    if (operand >= kGlobalBase) {
        size_t index = static_cast<size_t>(operand - kGlobalBase);
        if (index < m_Globals->m_Variables.size())
            return &m_Globals->m_Variables[index].m_Value;
    }
    return nullptr;
}

int CNParser::Execute(int address)
{
    // -1 stands for the current program counter. The command's result is handed back as it is, and
    // the program counter is not advanced here.
    if (address == -1)
        address = m_ProgramCounter;
    return ExecuteAt(address);
}

// The run loop works on a decoded copy of the command list in which the
// common shapes on plain numeric locals are fused: "x = a op b", "if/while/for
// a op b" with its conditional jump, "x = a", and the step of a "for" loop.
// A fused operation that meets anything but numbers, or a division by zero,
// runs its original commands one by one instead, so errors, lines and results
// are those of the command list.
// The loop shapes "s = s + i" and "for" tests of "<=" have codes of their own,
// which save the dispatch on the operation.
enum class FastCode : uint8_t { Generic, BinaryAssign, BinaryJump, Move, IncrementJump, Jump, AddAssign, LessEqualJump };

namespace {

bool IsBinary(Opcode opcode)
{
    // Depends on the enumeration keeping all binary operators in one unbroken range from Add to
    // IsGreaterThanOrEqual. An operator added inside it would be fused too, then sent to the slow
    // path by the default case of FastBinary.
    return opcode >= Opcode::Add && opcode <= Opcode::IsGreaterThanOrEqual;
}

} // namespace

// Decodes m_Commands into m_FastOps, and records in m_FastIndex the decoded position of each
// address that starts an operation. It needs m_ProgramLength and m_Locals to be final, since every
// range test uses them.
void CNParser::BuildFastProgram()
{
    int n = m_ProgramLength;
    int locals = static_cast<int>(m_Locals.size());
    // Marks the addresses that jumps lead to. No operation may swallow such a command, because a
    // jump into its middle would have no decoded position to go to.
    std::vector<char> isTarget(static_cast<size_t>(n) + 1, 0);
    auto inRange = [&](int address) { return address >= 0 && address < n; };
    for (int i = 0; i < n; ++i) {
        const Command& c = m_Commands[i];
        if ((c.m_Opcode == Opcode::Jump || c.m_Opcode == Opcode::JumpIfFalse) && inRange(c.m_Int))
            isTarget[c.m_Int] = 1;
    }
    auto isLocal = [&](int operand) { return operand >= 0 && operand < locals; };
    // Globals and member operands do not qualify: the fused code indexes m_Locals directly and
    // keeps constants in the operation itself.
    auto isOperand = [&](const Command& c) {
        return c.m_Opcode == Opcode::PushNumber || (c.m_Opcode == Opcode::PushVariable && isLocal(c.m_Int));
    };
    auto setOperand = [&](const Command& c, uint8_t* isLocalOut, int32_t* index, double* value) {
        *isLocalOut = c.m_Opcode == Opcode::PushVariable;
        *index = c.m_Int;
        *value = c.m_Double;
    };

    m_FastOps.clear();
    // -1 remains for addresses in the middle of a fused operation.
    m_FastIndex.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n;) {
        ScriptFastOp op;
        op.m_Address = i;
        const Command& c0 = m_Commands[i];
        // Each pointer is set only if the one before it is, and only if its command exists and is
        // no jump target. A non-null c3 therefore proves four commands that can only run in
        // sequence.
        const Command* c1 = i + 1 < n && !isTarget[i + 1] ? &m_Commands[i + 1] : nullptr;
        const Command* c2 = c1 && i + 2 < n && !isTarget[i + 2] ? &m_Commands[i + 2] : nullptr;
        const Command* c3 = c2 && i + 3 < n && !isTarget[i + 3] ? &m_Commands[i + 3] : nullptr;
        // "x = a + 2" is PushVariable a, PushNumber 2, Add, Assign x: four commands that become
        // one AddAssign. With a conditional jump in the last place the same shape is a test, whose
        // target is the address to take when it is false.
        if (c3 && isOperand(c0) && isOperand(*c1) && IsBinary(c2->m_Opcode) &&
            ((c3->m_Opcode == Opcode::Assign && isLocal(c3->m_Int)) ||
             (c3->m_Opcode == Opcode::JumpIfFalse && inRange(c3->m_Int)))) {
            op.m_Code = c3->m_Opcode == Opcode::Assign ? FastCode::BinaryAssign : FastCode::BinaryJump;
            op.m_Count = 4;
            setOperand(c0, &op.m_LeftLocal, &op.m_Left, &op.m_LeftValue);
            setOperand(*c1, &op.m_RightLocal, &op.m_Right, &op.m_RightValue);
            op.m_Operation = c2->m_Opcode;
            op.m_Target = c3->m_Int;
            if (op.m_Code == FastCode::BinaryAssign && op.m_Operation == Opcode::Add)
                op.m_Code = FastCode::AddAssign;
            else if (op.m_Code == FastCode::BinaryJump && op.m_Operation == Opcode::IsLessThanOrEqual)
                op.m_Code = FastCode::LessEqualJump;
        } else if (c1 && isOperand(c0) && c1->m_Opcode == Opcode::Assign && isLocal(c1->m_Int)) {
            op.m_Code = FastCode::Move;
            op.m_Count = 2;
            setOperand(c0, &op.m_LeftLocal, &op.m_Left, &op.m_LeftValue);
            op.m_Target = c1->m_Int;
        } else if (c1 && c0.m_Opcode == Opcode::Increment && isLocal(c0.m_Int) && c1->m_Opcode == Opcode::Jump &&
                   inRange(c1->m_Int)) {
            // The operand of Increment is both source and result, so it goes into m_Left and
            // leaves m_Target free for the jump.
            op.m_Code = FastCode::IncrementJump;
            op.m_Count = 2;
            op.m_Left = c0.m_Int;
            op.m_Target = c1->m_Int;
        } else if (c0.m_Opcode == Opcode::Jump && inRange(c0.m_Int)) {
            op.m_Code = FastCode::Jump;
            op.m_Target = c0.m_Int;
        }
        // Only the first address of the operation gets a position; the step by m_Count passes over
        // the rest.
        m_FastIndex[i] = static_cast<int>(m_FastOps.size());
        m_FastOps.push_back(op);
        i += op.m_Count;
    }
    // Jump targets from addresses to decoded positions; a target never lies
    // inside a fused operation.
    for (ScriptFastOp& op : m_FastOps)
        if (op.m_Code == FastCode::BinaryJump || op.m_Code == FastCode::LessEqualJump ||
            op.m_Code == FastCode::IncrementJump || op.m_Code == FastCode::Jump)
            op.m_Target = m_FastIndex[op.m_Target];
}

// Command by command from an address, without the decoded program.
int CNParser::RunGeneric(int address, int untilPump)
{
    // Returns 1 only when the End command is reached, and 0 after an error or a stop. The caller
    // passes what is left of its pump count, so the change of loop does not delay the next pump.
    for (;;) {
        int next = ExecuteAt(address);
        if (next < 0)
            return next == kExecEnd ? 1 : 0;
        m_ProgramCounter = address = next;
        if (--untilPump <= 0) {
            untilPump = kPumpInterval;
            if (m_Host.PumpMessages())
                m_Running = 0;
        }
        // Tested after every command, since a command can clear m_Running as well as the pump
        // above.
        if (!m_Running)
            return 0;
    }
}

// The two operands of a fused operation; false when one is no number.
[[gnu::always_inline]] inline bool CNParser::FastOperands(const ScriptFastOp& op, double* a, double* b) const
{
    *a = op.m_LeftValue;
    // The kind is tested on every execution, because a local may hold a number on one pass of a
    // loop and a text on the next. Nothing is written to the locals or the stack, so a caller can
    // still give up.
    if (op.m_LeftLocal) {
        const CScriptValue& v = m_Locals[op.m_Left].m_Value;
        if (v.m_Kind != ScriptValueKind::Number)
            return false;
        *a = v.m_Number;
    }
    *b = op.m_RightValue;
    if (op.m_RightLocal) {
        const CScriptValue& v = m_Locals[op.m_Right].m_Value;
        if (v.m_Kind != ScriptValueKind::Number)
            return false;
        *b = v.m_Number;
    }
    return true;
}

// a op b on numeric operands; false when an operand is no number or the
// division is by zero (the slow path then reports it).
[[gnu::always_inline]] inline bool CNParser::FastBinary(const ScriptFastOp& op, double* result) const
{
    double a = 0.0;
    double b = 0.0;
    if (!FastOperands(op, &a, &b))
        return false;
    // Must give the same results as the matching commands in ExecuteAt and CompareOp, since a
    // script may take either path. And and Or accept exactly 1 as true: "2 and 1" is 0, although a
    // jump on 2 alone counts it as true.
    switch (op.m_Operation) {
    case Opcode::Add: *result = a + b; return true;
    case Opcode::Subtract: *result = a - b; return true;
    case Opcode::Multiply: *result = a * b; return true;
    case Opcode::Divide:
        if (b == 0.0)
            return false;
        *result = a / b;
        return true;
    case Opcode::And: *result = a == 1.0 && b == 1.0; return true;
    case Opcode::Or: *result = a == 1.0 || b == 1.0; return true;
    case Opcode::IsEqual: *result = a == b; return true;
    case Opcode::IsNotEqual: *result = a != b; return true;
    case Opcode::IsLessThan: *result = a < b; return true;
    case Opcode::IsLessThanOrEqual: *result = a <= b; return true;
    case Opcode::IsGreaterThan: *result = a > b; return true;
    case Opcode::IsGreaterThanOrEqual: *result = a >= b; return true;
    // Lets the original commands decide about an operation not handled here.
    default: return false;
    }
}

// Returns 1 when the script reaches End, 0 after an error or a stop. m_Running is not set here: if
// it is 0 on entry, the check after the first operation can already end the run.
int CNParser::Run()
{
    CScriptWaitCursor wait(m_Host);
    m_ProgramCounter = 0;
    m_Top = -1;
    // Must come before BuildFastProgram, which decodes that many commands, and before ExecuteAt,
    // which checks addresses against it.
    m_ProgramLength = static_cast<int>(m_Commands.size());
    BuildFastProgram();
    const ScriptFastOp* ops = m_FastOps.data();
    int pc = 0;
    int untilPump = 1; // messages go through after the 1st, 101st, 201st ... command
    // Set only after something that could have cleared m_Running, which spares the fused
    // operations the test.
    bool stoppable = false;
    for (;;) {
        const ScriptFastOp& op = ops[pc];
        double result;
        switch (op.m_Code) {
        case FastCode::BinaryAssign:
            // Leaving here is harmless: no local, stack entry or counter has changed yet, so the
            // slow path can run the same commands from their start.
            if (!FastBinary(op, &result))
                goto slow;
            m_Locals[op.m_Target].m_Value.SetNumber(result);
            ++pc;
            break;
        case FastCode::BinaryJump:
            if (!FastBinary(op, &result))
                goto slow;
            // Only an exact 0 jumps. A NaN, as from "if a - b" with a NaN operand, goes on into
            // the body, just as JumpIfFalse does.
            pc = result == 0.0 ? op.m_Target : pc + 1;
            break;
        case FastCode::AddAssign: {
            double a = 0.0;
            double b = 0.0;
            if (!FastOperands(op, &a, &b))
                goto slow;
            m_Locals[op.m_Target].m_Value.SetNumber(a + b);
            ++pc;
            break;
        }
        case FastCode::LessEqualJump: {
            double a = 0.0;
            double b = 0.0;
            if (!FastOperands(op, &a, &b))
                goto slow;
            // A NaN on either side makes the comparison false and takes the jump, like the
            // separate commands would.
            pc = a <= b ? pc + 1 : op.m_Target;
            break;
        }
        case FastCode::Move:
            if (op.m_LeftLocal) {
                const CScriptValue& v = m_Locals[op.m_Left].m_Value;
                // A text or data value needs the work of the Assign command, so only numbers are
                // copied here.
                if (v.m_Kind != ScriptValueKind::Number)
                    goto slow;
                result = v.m_Number;
            } else {
                result = op.m_LeftValue;
            }
            m_Locals[op.m_Target].m_Value.SetNumber(result);
            ++pc;
            break;
        case FastCode::IncrementJump: {
            CScriptValue& v = m_Locals[op.m_Left].m_Value;
            if (v.m_Kind != ScriptValueKind::Number)
                goto slow;
            v.m_Number += 1.0;
            pc = op.m_Target;
            // The loop's test follows at once when it is a fused one: one
            // dispatch less per pass.
            const ScriptFastOp& test = ops[pc];
            // If the test is of another shape or an operand is no number, pc stays on the test and
            // the next pass dispatches it normally, with the increment already done.
            double a = 0.0;
            double b = 0.0;
            if (test.m_Code == FastCode::LessEqualJump && FastOperands(test, &a, &b)) {
                pc = a <= b ? pc + 1 : test.m_Target;
                // The test's commands are counted here because the code after the switch subtracts
                // only those of the increment. A usual pass thus counts 2 + 4 = 6.
                untilPump -= test.m_Count;
            } else if (test.m_Code == FastCode::BinaryJump && FastBinary(test, &result)) {
                pc = result == 0.0 ? test.m_Target : pc + 1;
                untilPump -= test.m_Count;
            }
            break;
        }
        case FastCode::Jump:
            pc = op.m_Target;
            break;
        default:
        slow: {
            int next = 0;
            // Runs the commands behind one operation in order. Only the last command of a fused
            // group can jump, so the results before it matter only when negative, which means the
            // end or an error.
            for (int k = 0; k < op.m_Count; ++k) {
                next = ExecuteAt(op.m_Address + k);
                if (next < 0)
                    return next == kExecEnd ? 1 : 0;
            }
            m_ProgramCounter = next;
            // Catches a jump past the end, or running off it, before the address is used as an
            // index into m_FastIndex.
            if (next >= m_ProgramLength) {
                ExecError("Incorrect program address");
                return 0;
            }
            pc = m_FastIndex[next];
            // An address without a decoded position cannot be continued here, so the rest of the
            // run goes command by command.
            if (pc < 0)
                return RunGeneric(next, untilPump);
            stoppable = true;
            break;
        }
        }
        // Only the host (while messages go through) and the commands of the
        // slow path stop a run; a fused operation never does.
        if ((untilPump -= op.m_Count) <= 0) {
            // Adding, rather than setting, keeps the overshoot. If the first operation counts 4,
            // untilPump goes from 1 to -3 and then to 97, so the next pump is still due at command
            // 101.
            untilPump += kPumpInterval;
            if (m_Host.PumpMessages())
                m_Running = 0;
            stoppable = true;
        }
        if (stoppable) {
            if (!m_Running)
                return 0;
            stoppable = false;
        }
    }
}

// The body of Execute, kept inline so the run loop dispatches without a call.
[[gnu::always_inline]] inline int CNParser::ExecuteAt(int address)
{
    // Returns the address of the next command, or the negative kExecEnd or kExecError. The check
    // also covers targets beyond the end, which the jump commands pass on unchecked.
    if (address < 0 || address >= m_ProgramLength)
        return ExecError("Incorrect program address");
    const Command& command = m_Commands[address];
    // Set before the command runs, so that it already names the right line if the command fails.
    m_CurrentLine = command.m_Line;
    int next = address + 1;

    switch (command.m_Opcode) {
    case Opcode::PushNumber:
        Push().SetNumber(command.m_Double);
        return next;

    case Opcode::PushVariable:
        // Member operands have to be recognised first, because VariableSlot only understands plain
        // locals and globals.
        if (!IsMemberOperand(command.m_Int)) {
            int operand = command.m_Int;
            bool global = operand >= kGlobalBase;
            const CScriptValue* slot = VariableSlot(operand);
            if (!slot)
                return ExecError("Undefined variable");
            if (slot->m_Kind == ScriptValueKind::Data) {
                // A reference is never pushed to a reference: push its target.
                CScriptValue copy = *slot;
                Push() = std::move(copy);
            } else {
                // Numbers and texts are pushed as a reference and read only when an operator pops
                // it, which saves copying texts. A change to the variable in between is therefore
                // seen. The other fields of the entry are left from earlier use and mean nothing
                // for these kinds.
                CScriptValue& entry = Push();
                entry.m_Kind = global ? ScriptValueKind::Global : ScriptValueKind::Local;
                entry.m_Index = global ? operand - kGlobalBase : operand;
            }
            return next;
        }
        return PushMemberVariable(command) ? next : kExecError;

    case Opcode::PushSubscripted:
        return PushSubscriptedOp(command) ? next : kExecError;

    case Opcode::PushString: {
        CScriptValue& entry = Push();
        entry.SetText(command.m_String);
        return next;
    }

    case Opcode::CallFunction:
        return CallBuiltin(command.m_Int, static_cast<int>(command.m_Double)) ? next : kExecError;

    case Opcode::Assign: {
        CScriptValue& entry = PopValue();
        const CScriptValue& operand = Operand(entry);
        if (IsMemberOperand(command.m_Int))
            return AssignToDocument(command, operand) ? next : kExecError;
        CScriptValue* target = VariableSlot(command.m_Int);
        if (!target)
            return ExecError("Undefined variable");
        // Numbers, the common case, are stored at once. Anything else goes to AssignToVariable
        // with the entry as it was pushed, not the value it refers to.
        if (operand.m_Kind == ScriptValueKind::Number) {
            target->SetNumber(operand.m_Number);
            return next;
        }
        return AssignToVariable(*target, entry) ? next : kExecError;
    }

    case Opcode::AssignSubscripted:
        return AssignSubscriptedOp(command) ? next : kExecError;

    case Opcode::Discard:
    case Opcode::Discard2:
        PopValue();
        return next;

    case Opcode::Negate: {
        CScriptValue& entry = PopValue();
        const CScriptValue& operand = Operand(entry);
        if (!operand.IsNumber())
            return ExecError("Invalid operand type in Neg operation");
        // Computed before the push, because Push hands out the same entry that the operand may be
        // stored in.
        double value = -operand.m_Number;
        Push().SetNumber(value);
        return next;
    }

    case Opcode::Add:
        return AddOp() ? next : kExecError;
    case Opcode::Subtract:
        return SubtractOp() ? next : kExecError;

    case Opcode::Multiply:
    case Opcode::Divide:
    case Opcode::And:
    case Opcode::Or: {
        // The right operand was pushed last and so comes off first. Both references stay good
        // until the result is pushed, which is why the numbers are taken out before that.
        const CScriptValue& right = Operand(PopValue());
        const CScriptValue& left = Operand(PopValue());
        if (!left.IsNumber() || !right.IsNumber()) {
            if (command.m_Opcode == Opcode::And)
                return ExecError("Invalid operand type in AND operation");
            if (command.m_Opcode == Opcode::Or)
                return ExecError("Invalid operand type in OR operation");
            return ExecError("Invalid operand type");
        }
        double a = left.m_Number;
        double b = right.m_Number;
        double value;
        if (command.m_Opcode == Opcode::Multiply) {
            value = a * b;
        } else if (command.m_Opcode == Opcode::Divide) {
            // FastBinary refuses a zero divisor so that fused divisions arrive here too and fail
            // with the same message and line. Negative zero compares equal and is refused as well.
            if (b == 0.0)
                return ExecError("Run-time error: division by zero");
            value = a / b;
        } else if (command.m_Opcode == Opcode::And) {
            value = a == 1.0 && b == 1.0 ? 1.0 : 0.0;
        } else {
            value = a == 1.0 || b == 1.0 ? 1.0 : 0.0;
        }
        Push().SetNumber(value);
        return next;
    }

    case Opcode::IsEqual:
    case Opcode::IsNotEqual:
    case Opcode::IsLessThan:
    case Opcode::IsLessThanOrEqual:
    case Opcode::IsGreaterThan:
    case Opcode::IsGreaterThanOrEqual:
        return CompareOp(command.m_Opcode) ? next : kExecError;

    case Opcode::JumpIfFalse: {
        const CScriptValue& operand = Operand(PopValue());
        if (!operand.IsNumber())
            return ExecError("Invalid operand type in conditional jump");
        if (operand.m_Number != 0.0)
            return next;
        // A negative target must not be returned, since the run loops would take it for kExecEnd
        // or kExecError.
        if (command.m_Int < 0)
            return ExecError("Incorrect program address");
        return command.m_Int;
    }

    case Opcode::Jump:
        if (command.m_Int < 0)
            return ExecError("Incorrect program address");
        return command.m_Int;

    case Opcode::Increment: {
        if (IsMemberOperand(command.m_Int))
            return ExecError("Invalid operand type: unable to increment document variable");
        CScriptValue* slot = VariableSlot(command.m_Int);
        // The variable is changed in place without using the stack, so it must already hold a
        // number.
        if (!slot || !slot->IsNumber())
            return ExecError("Invalid operand type");
        slot->m_Number += 1.0;
        return next;
    }

    case Opcode::End:
        return kExecEnd;

    default:
        return ExecError("Run-time error: unknown operation");
    }
}

int CNParser::AddOp()
{
    // The entries are kept apart from their operands: an operand may lie in a variable instead of
    // on the stack, and the text case below depends on which it is.
    CScriptValue& rightEntry = PopValue();
    CScriptValue& leftEntry = PopValue();
    const CScriptValue& right = Operand(rightEntry);
    const CScriptValue& left = Operand(leftEntry);
    if (left.IsNumber() && right.IsNumber()) {
        double value = left.m_Number + right.m_Number;
        Push().SetNumber(value);
        return 1;
    }
    if (left.IsText() && right.IsText()) {
        CScriptValue& result = Push(); // the left operand's entry
        // The left text is a temporary on the stack, so it can be extended where it stands. With a
        // variable on the left the sum is built separately and the variable keeps its text. The
        // right entry lies one above the result and is untouched by the push.
        if (&left == &result) {
            result.m_Text += right.m_Text;
        } else {
            std::string text = left.m_Text + right.m_Text;
            result.SetText(std::string());
            result.m_Text = std::move(text);
        }
        return 1;
    }
    // Addition works in either order, so the data value is passed first and the number second in
    // both calls; true asks for a forward shift.
    if (left.IsNumber() && right.IsObject())
        return ShiftOp(right, left.m_Number, true, "Invalid operand type in addition");
    if (left.IsObject() && right.IsNumber())
        return ShiftOp(left, right.m_Number, true, "Invalid operand type in addition");
    return RunError("Invalid operand type in addition");
}

int CNParser::SubtractOp()
{
    const CScriptValue& right = Operand(PopValue());
    const CScriptValue& left = Operand(PopValue());
    if (left.IsNumber() && right.IsNumber()) {
        double value = left.m_Number - right.m_Number;
        Push().SetNumber(value);
        return 1;
    }
    // Both orders shift backward.
    if (left.IsNumber() && right.IsObject())
        return ShiftOp(right, left.m_Number, false, "Invalid operand type in subtraction");
    // Thus "v - 5" and "5 - v" make the same call, with the number 5 and false for backward.
    if (left.IsObject() && right.IsNumber())
        return ShiftOp(left, right.m_Number, false, "Invalid operand type in subtraction");
    return RunError("Invalid operand type in subtraction");
}

int CNParser::CompareOp(Opcode opcode)
{
    // Leaves 1 or 0 on the stack as a number for any pair it accepts, and returns 0 after
    // reporting any other. Numbers and texts are never converted into each other, so a number
    // against a text is an error even for IsEqual.
    const CScriptValue& right = Operand(PopValue());
    const CScriptValue& left = Operand(PopValue());
    int result;
    if (left.IsNumber() && right.IsNumber()) {
        double a = left.m_Number;
        double b = right.m_Number;
        switch (opcode) {
        case Opcode::IsEqual: result = a == b; break;
        case Opcode::IsNotEqual: result = a != b; break;
        case Opcode::IsLessThan: result = a < b; break;
        case Opcode::IsLessThanOrEqual: result = a <= b; break;
        case Opcode::IsGreaterThan: result = a > b; break;
        default: result = a >= b; break;
        }
    } else if (left.IsText() && right.IsText()) {
        // Byte comparison as unsigned codes, a prefix being the smaller.
        int c = left.m_Text.compare(right.m_Text);
        switch (opcode) {
        case Opcode::IsEqual: result = c == 0; break;
        case Opcode::IsNotEqual: result = c != 0; break;
        case Opcode::IsLessThan: result = c < 0; break;
        case Opcode::IsLessThanOrEqual: result = c <= 0; break;
        case Opcode::IsGreaterThan: result = c > 0; break;
        default: result = c >= 0; break;
        }
    } else {
        // A data variable compared with zero: never equal. IsEqual takes the
        // variable on the left only, IsNotEqual on either side.
        const CScriptValue* variable = nullptr;
        const CScriptValue* number = nullptr;
        // The four ordering operators leave both pointers null and end in the error below, as does
        // "0 = v" for a data variable v.
        if (opcode == Opcode::IsEqual || opcode == Opcode::IsNotEqual) {
            if (left.IsObject() && right.IsNumber()) {
                variable = &left;
                number = &right;
            } else if (opcode == Opcode::IsNotEqual && left.IsNumber() && right.IsObject()) {
                variable = &right;
                number = &left;
            }
        }
        // Three outcomes: negative when the check failed and has reported it, 0 when the value is
        // no data, positive when it is. A missing variable counts as 0.
        int isData = variable ? IsDataValue(*variable) : 0;
        if (isData < 0)
            return 0; // reported
        if (!isData) {
            static const char* const messages[] = {
                "Invalid operand type in IsEqual operation",
                "Invalid operand type in IsNotEqual operation",
                "Invalid operand type in IsLessThan operation",
                "Invalid operand type in IsLessThanOrEqual operation",
                "Invalid operand type in IsGreaterThan operation",
                "Invalid operand type in IsGreaterThanOrEqual operation",
            };
            // Indexed by the distance from IsEqual, so the messages must stay in the order of the
            // enumeration: IsLessThan is 2 and takes the third.
            return RunError(messages[static_cast<int>(opcode) - static_cast<int>(Opcode::IsEqual)]);
        }
        // The number was set together with the variable, so it cannot be null once the variable
        // has passed as data.
        if (number->m_Number != 0.0)
            return RunError("The variable can only be compared with zero");
        // The answer depends on the operator alone: 1 for IsNotEqual, 0 for IsEqual.
        result = opcode == Opcode::IsNotEqual;
    }
    Push().SetNumber(result);
    return 1;
}
