// Arbitrary bytes as the stored record of the budget, a department or a line item (the first byte
// picks which), or as a run of calls on the funds and the script node's deposit. Nothing may crash,
// hang or allocate from an unchecked count; a record that reads must write again and read back to
// the same bytes; the funds never go below zero through a withdrawal.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds into that folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sim/sim_fuzz_records.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/budget/vx9_line_item.h"

namespace {

template <typename T> void RoundTrip(const uint8_t* data, size_t size) {
    // Two stand-ins for whatever the record refers to.
    cJNAutoRefCount<cVX9DepartmentBudget> department(new cVX9DepartmentBudget);
    cJNAutoRefCount<cVX9LineItem> item(new cVX9LineItem);
    const std::vector<cIKWSerializable*> refs{department.get(), item.get()};
    const std::vector<const void*> out{static_cast<cIVX9DepartmentBudget*>(department.get()),
                                       static_cast<cIVX9LineItem*>(item.get())};
    cJNAutoRefCount<T> object(new T);
    if (!simfuzz::ReadBytes(*object, data, size, refs))
        return;
    const std::vector<uint8> first = simfuzz::Written(*object, out);
    cJNAutoRefCount<T> again(new T);
    if (!simfuzz::ReadBytes(*again, first.data(), first.size(), refs) || simfuzz::Written(*again, out) != first)
        __builtin_trap();
    if constexpr (std::is_same_v<T, cVX9BudgetSimulator>) {
        object->Shutdown();
        again->Shutdown();
    }
}

void Calls(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9BudgetSimulator> budget(new cVX9BudgetSimulator);
    for (size_t at = 0; at + 9 <= size; at += 9) {
        int64 amount = 0;
        std::memcpy(&amount, data + at + 1, 8);
        const int64 before = budget->GetTotalFunds();
        switch (data[at] % 5) {
        case 0:
            if (budget->DepositFunds(amount) && amount > 0 && budget->GetTotalFunds() < before)
                __builtin_trap();
            break;
        case 1:
            if (budget->WithdrawFunds(amount) && amount > 0 && budget->GetTotalFunds() < 0 && before >= 0)
                __builtin_trap();
            break;
        case 2:
            budget->SetTotalFunds(amount);
            break;
        case 3:
            budget->IssueBondOn(uint32(amount), 2000, int32(uint64(amount) % 12) + 1);
            break;
        default:
            budget->DoMonthlySimulation({}, 2000, int32(uint64(amount) % 12) + 1);
            break;
        }
    }
}

void WriteSeeds(const std::string& folder) {
    cJNAutoRefCount<cVX9BudgetSimulator> budget(new cVX9BudgetSimulator);
    budget->SetTotalFunds(5000);
    cIVX9DepartmentBudget* department = budget->CreateDepartmentBudget(7, 9);
    department->CreateLineItem(3, false)->SetFullExpenses(200);
    budget->IssueBondOn(2000, 2000, 4);
    const std::vector<const void*> refs{department};
    simfuzz::WriteSeed(folder + "/budget", 0, simfuzz::Written(*budget, refs));
    const std::vector<const void*> items{department->GetLineItem(3)};
    simfuzz::WriteSeed(folder + "/department", 1,
                       simfuzz::Written(*dynamic_cast<cVX9DepartmentBudget*>(department), items));
    simfuzz::WriteSeed(folder + "/line_item", 2,
                       simfuzz::Written(*dynamic_cast<cVX9LineItem*>(department->GetLineItem(3)), refs));
    std::vector<uint8> calls;
    for (const auto& [op, amount] : std::vector<std::pair<uint8, int64>>{
             {0, 100}, {1, INT64_MIN}, {0, INT64_MIN}, {0, INT64_MAX}, {1, -7}, {3, 1499}, {4, 1}}) {
        calls.push_back(op);
        const auto* bytes = reinterpret_cast<const uint8*>(&amount);
        calls.insert(calls.end(), bytes, bytes + 8);
    }
    simfuzz::WriteSeed(folder + "/calls", 3, calls);
    budget->Shutdown();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 4) {
    case 0:
        RoundTrip<cVX9BudgetSimulator>(data + 1, size - 1);
        break;
    case 1:
        RoundTrip<cVX9DepartmentBudget>(data + 1, size - 1);
        break;
    case 2:
        RoundTrip<cVX9LineItem>(data + 1, size - 1);
        break;
    default:
        Calls(data + 1, size - 1);
        break;
    }
    return 0;
}
