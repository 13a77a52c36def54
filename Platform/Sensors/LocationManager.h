#pragma once
// The device's location service as the system's location kit offers it: a
// manager the program creates, gives a delegate, configures and starts; while
// it updates, each fix the hardware takes reaches its delegate, and so does
// an error when no fix can be had. On the simulated device the fixes and
// errors come from the device script through SimulatedLocationHardware.
// Main thread only, like the run loop that delivers them.

// One fix: degrees, metres, and the device-clock seconds it was taken at.
struct LocationFix
{
    double latitude;
    double longitude;
    double altitude;
    double horizontalAccuracy;
    double verticalAccuracy;
    double timestamp;
};

// The system's error codes.
enum LocationError
{
    kLocationErrorLocationUnknown = 0,
    kLocationErrorDenied = 1,
};

class LocationManager;

class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() {}
    // `previous` is the fix this manager delivered before, null for its first.
    virtual void DidUpdateToLocation(LocationManager& manager, const LocationFix& fix, const LocationFix* previous) = 0;
    virtual void DidFailWithError(LocationManager& manager, LocationError error) = 0;
};

class LocationManager
{
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Whether the user allows location services on the device (its settings).
    static bool LocationServicesEnabled();

    // Not owned; null delivers nothing.
    void SetDelegate(LocationManagerDelegate* delegate) { m_Delegate = delegate; }
    LocationManagerDelegate* GetDelegate() const { return m_Delegate; }

    // Metres. The accuracy is what the hardware tries for; a fix that lies
    // less than the distance filter from the fix delivered before is not
    // delivered. A negative filter delivers every fix.
    void SetDesiredAccuracy(double metres) { m_DesiredAccuracy = metres; }
    double GetDesiredAccuracy() const { return m_DesiredAccuracy; }
    void SetDistanceFilter(double metres) { m_DistanceFilter = metres; }
    double GetDistanceFilter() const { return m_DistanceFilter; }

    // While the user does not allow location services, a start is answered
    // with kLocationErrorDenied at the hardware's next delivery (never
    // inside the call, as the system answers later).
    void StartUpdatingLocation();
    void StopUpdatingLocation();
    bool IsUpdatingLocation() const { return m_Updating; }

private:
    friend struct SimulatedLocationHardware;

    void ReceiveFix(const LocationFix& fix);
    void ReceiveError(LocationError error);

    LocationManagerDelegate* m_Delegate;
    double m_DesiredAccuracy;
    double m_DistanceFilter;
    bool m_Updating;
    bool m_HasDelivered;
    LocationFix m_LastDelivered;
};

// The great-circle distance in metres between two fixes (on a sphere of the
// earth's mean radius); altitude is left out, as the distance filter does.
double LocationDistance(const LocationFix& a, const LocationFix& b);

// The device-script side: what the user allows, and what the hardware finds.
// Defaults: location services allowed.
struct SimulatedLocationHardware
{
    // Turned off while managers update, each of them is told
    // kLocationErrorDenied at once.
    static void SetServicesEnabled(bool enabled);
    // Reaches every manager that updates, in creation order.
    static void PushFix(const LocationFix& fix);
    // No fix can be had: every manager that updates is told
    // kLocationErrorLocationUnknown.
    static void PushFailure();
    // The answers the hardware owes (the denials of starts); true when there
    // were any. The device delivers them at each refresh.
    static bool DeliverPending();
    static bool HasPending();
    // Back to the defaults, nothing pending; managers that exist are kept.
    static void Reset();
    static int GetManagerCount();
};
