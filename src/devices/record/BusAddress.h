#pragma once

#include <atomic>
#include <memory>

/** The KNet bus address of one device (2 to 124; 0 while it has none), kept in one place.

    The device record holds the home of its device's address; every model that stands for the
    device (one per group) shares it once the record is given the model, so that the record, the
    active model and the models of the other groups always name the same address. Reading and
    writing are atomic: the supervision changes the address while pages and workers send.

    A BusAddress made on its own (a model without a record, a copied model) has a home of its own.
*/
class BusAddress
{
public:
    BusAddress() = default;

    // A copy would share the home without saying so: share() says it.
    BusAddress (const BusAddress&) = delete;
    BusAddress& operator= (const BusAddress&) = delete;

    /** The current address; 0 for none. */
    int get() const { return home->load(); }

    /** Changes the address for every holder of this home. */
    void set (int address) { home->store (address); }

    /** From now on this holder reads and writes the home of `other` (its own value is dropped). */
    void share (const BusAddress& other) { home = other.home; }

    /** True when both name the same home. */
    bool sharesWith (const BusAddress& other) const { return home == other.home; }

private:
    std::shared_ptr<std::atomic<int>> home = std::make_shared<std::atomic<int>> (0);
};
