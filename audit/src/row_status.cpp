#include "tolvan/audit/row_status.hpp"

namespace tolvan::audit {

const char* statusKindName(RowStatus status)
{
    switch (status) {
    case RowStatus::ToCompute:
        return "to compute";
    case RowStatus::Computed:
        return "computed";
    case RowStatus::Unreadable:
        return "unreadable";
    case RowStatus::NotOfABreast:
        return "not of a breast";
    case RowStatus::NoExposureOfItsOwn:
        return "no exposure of its own";
    case RowStatus::NotModelled:
        return "not modelled";
    case RowStatus::ZeroKerma:
        return "zero kerma";
    case RowStatus::ZeroDose:
        return "zero dose";
    case RowStatus::Missing:
        return "missing";
    case RowStatus::BeamNotModelled:
        return "beam not modelled";
    case RowStatus::UnknownReferencePoint:
        return "unknown reference point";
    case RowStatus::OutsideRange:
        return "outside the engine's range";
    case RowStatus::CalculationFailed:
        return "calculation failed";
    }
    return "unknown";
}

bool ofAPatient(RowStatus status)
{
    return status != RowStatus::Unreadable && status != RowStatus::NotOfABreast &&
        status != RowStatus::NoExposureOfItsOwn;
}

}  // namespace tolvan::audit
