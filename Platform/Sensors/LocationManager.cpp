/*
 * Keeps a process-wide list of the live location managers and passes scripted fixes and errors to
 * those that are updating. Managers add themselves on construction and leave on destruction; the
 * lists hold plain pointers and own nothing. Fixes and failures reach delegates inside the Push
 * call, whereas a start made with services off only queues a denial, which waits for
 * DeliverPending.
 */
#include "Platform/Sensors/LocationManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The system's defaults: "kilometre" accuracy, no distance filter.
const double kDefaultDesiredAccuracy = 1000.0;
const double kDefaultDistanceFilter = -1.0;
const double kEarthMeanRadius = 6371008.8;
const double kPi = 3.14159265358979323846;

struct LocationHardware
{
    bool servicesEnabled = true;
    // In creation order; fixes reach them in that order.
    std::vector<LocationManager*> managers;
    // Managers whose start was denied and who have not been told yet.
    std::vector<LocationManager*> pendingDenials;
};

LocationHardware& GetHardware()
{
    // Never destroyed: managers that live to the end of the process leave it.
    static LocationHardware* hardware = new LocationHardware();
    return *hardware;
}

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Fixes and errors may make a delegate stop or start managers: the list is
// walked as it was, skipping managers gone or stopped meanwhile.
template <typename Deliver>
void ForEachUpdatingManager(Deliver deliver)
{
    const std::vector<LocationManager*> managers = GetHardware().managers;
    for (LocationManager* manager : managers)
    {
        const std::vector<LocationManager*>& current = GetHardware().managers;
        // The search has to come before IsUpdatingLocation: the pointer may belong to a manager
        // that an earlier delegate deleted, and only its address may be used until it is found.
        if (std::find(current.begin(), current.end(), manager) != current.end() && manager->IsUpdatingLocation())
            deliver(*manager);
    }
}

void Forget(std::vector<LocationManager*>& list, LocationManager* manager)
{
    list.erase(std::remove(list.begin(), list.end(), manager), list.end());
}
}

LocationManager::LocationManager()
    : m_Delegate(nullptr)
    , m_DesiredAccuracy(kDefaultDesiredAccuracy)
    , m_DistanceFilter(kDefaultDistanceFilter)
    , m_Updating(false)
    , m_HasDelivered(false)
    , m_LastDelivered()
{
    GetHardware().managers.push_back(this);
}

LocationManager::~LocationManager()
{
    Forget(GetHardware().managers, this);
    Forget(GetHardware().pendingDenials, this);
}

bool LocationManager::LocationServicesEnabled()
{
    return GetHardware().servicesEnabled;
}

void LocationManager::StartUpdatingLocation()
{
    m_Updating = true;
    LocationHardware& hardware = GetHardware();
    // Starting twice before delivery still queues one denial. It is queued rather than sent so
    // that the delegate is not called from inside its own start call.
    if (!hardware.servicesEnabled &&
        std::find(hardware.pendingDenials.begin(), hardware.pendingDenials.end(), this) == hardware.pendingDenials.end())
        hardware.pendingDenials.push_back(this);
}

void LocationManager::StopUpdatingLocation()
{
    m_Updating = false;
    Forget(GetHardware().pendingDenials, this);
}

void LocationManager::ReceiveFix(const LocationFix& fix)
{
    // Distance is measured from the last delivered fix, not the last received. With a filter of 10
    // and fixes at 0, 6 and 12 metres along a line, 6 is dropped and 12 is delivered. A negative
    // filter lets every fix through.
    if (m_HasDelivered && m_DistanceFilter >= 0 && LocationDistance(m_LastDelivered, fix) < m_DistanceFilter)
        return;
    const LocationFix previous = m_LastDelivered;
    const bool hadPrevious = m_HasDelivered;
    // Stored before the delegate runs, since the callback may delete this manager; the old fix is
    // copied first because the delegate is given a pointer to it.
    m_LastDelivered = fix;
    m_HasDelivered = true;
    if (m_Delegate != nullptr)
        m_Delegate->DidUpdateToLocation(*this, fix, hadPrevious ? &previous : nullptr);
}

void LocationManager::ReceiveError(LocationError error)
{
    if (m_Delegate != nullptr)
        m_Delegate->DidFailWithError(*this, error);
}

double LocationDistance(const LocationFix& a, const LocationFix& b)
{
    // Haversine: well conditioned for the short distances a filter compares.
    const double latitudeA = Radians(a.latitude);
    const double latitudeB = Radians(b.latitude);
    const double sinHalfLatitude = std::sin((latitudeB - latitudeA) / 2);
    // No wrap at the date line is needed: 179.9 and -179.9 differ by 359.8 degrees, and the
    // squared sine of half that equals the one for 0.2 degrees.
    const double sinHalfLongitude = std::sin(Radians(b.longitude - a.longitude) / 2);
    const double h = sinHalfLatitude * sinHalfLatitude +
                     std::cos(latitudeA) * std::cos(latitudeB) * sinHalfLongitude * sinHalfLongitude;
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN.
    return 2 * kEarthMeanRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

void SimulatedLocationHardware::SetServicesEnabled(bool enabled)
{
    LocationHardware& hardware = GetHardware();
    const bool wasEnabled = hardware.servicesEnabled;
    // Set before the walk, so a delegate that restarts its manager on the error gets a new denial
    // queued.
    hardware.servicesEnabled = enabled;
    if (wasEnabled && !enabled)
        ForEachUpdatingManager([](LocationManager& manager) { manager.ReceiveError(kLocationErrorDenied); });
    if (enabled)
        hardware.pendingDenials.clear();
}

void SimulatedLocationHardware::PushFix(const LocationFix& fix)
{
    if (!GetHardware().servicesEnabled)
        return;
    ForEachUpdatingManager([&fix](LocationManager& manager) { manager.ReceiveFix(fix); });
}

void SimulatedLocationHardware::PushFailure()
{
    ForEachUpdatingManager([](LocationManager& manager) { manager.ReceiveError(kLocationErrorLocationUnknown); });
}

bool SimulatedLocationHardware::DeliverPending()
{
    std::vector<LocationManager*> denied;
    // Swapping empties the queue first, so a start made during a callback waits for the next call
    // instead of growing the list being walked.
    denied.swap(GetHardware().pendingDenials);
    for (LocationManager* manager : denied)
    {
        // A delegate told before may have deleted a later manager.
        const std::vector<LocationManager*>& current = GetHardware().managers;
        if (std::find(current.begin(), current.end(), manager) != current.end())
            manager->ReceiveError(kLocationErrorDenied);
    }
    return !denied.empty();
}

bool SimulatedLocationHardware::HasPending()
{
    return !GetHardware().pendingDenials.empty();
}

void SimulatedLocationHardware::Reset()
{
    GetHardware().servicesEnabled = true;
    // Managers stay registered and keep their own state.
    GetHardware().pendingDenials.clear();
}

int SimulatedLocationHardware::GetManagerCount()
{
    return (int)GetHardware().managers.size();
}
