// The state of the diagnosis dialog and the caution-day summary.
#pragma once

#include <array>
#include <cstdint>

struct DiagnosisState {
  // Per rhythm, the column of the last caution day written; 6 before the first.
  std::array<std::int32_t, 3> caution_column{};
  // The day of chart_month being diagnosed, 1 to 31 once accepted.
  std::int32_t diag_date = 0;
};
inline DiagnosisState diagnosis_state;

inline std::array<std::int32_t, 3>& caution_column = diagnosis_state.caution_column;
inline std::int32_t& diag_date = diagnosis_state.diag_date;
