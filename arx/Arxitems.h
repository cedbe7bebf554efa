#pragma once

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace arx {

// An owning list of item pointers: whatever is added belongs to the list and
// is deleted when it leaves the list, when the list is cleared and when the
// list dies. Always used through pointers or as a member, never copied.
template <class T>
class TItems {
public:
    TItems()
        : FList(std::make_unique<std::vector<T*>>())
    {
    }
    ~TItems() { Clear(); }
    TItems(const TItems&) = delete;
    TItems& operator=(const TItems&) = delete;

    // Appends the item; the list owns it from now on, even when growing
    // the list fails.
    void Add(T* item)
    {
        std::unique_ptr<T> owned(item);
        FList->push_back(item);
        owned.release();
    }

    // Throws std::out_of_range for an index not below Count(); a negative
    // index arrives here as a huge unsigned one.
    T* Get(unsigned index) const
    {
        if (index >= FList->size()) {
            throw std::out_of_range("invalid vector<T> subscript");
        }
        return (*FList)[index];
    }

    int Count() const { return static_cast<int>(FList->size()); }

    // Removes and deletes the item at index; a bad index does nothing.
    // keepOrder: the others keep their order. Otherwise the last item takes
    // the removed one's place, which costs no shifting.
    void Delete(int index, bool keepOrder)
    {
        if (index < 0 || index >= Count()) {
            return;
        }
        std::vector<T*>& list = *FList;
        T* removed = list[index];
        const int last = Count() - 1;
        if (keepOrder) {
            for (int j = index; j < last; ++j) {
                std::swap(list[j], list[j + 1]);
            }
        } else if (index != last) {
            std::swap(list[index], list[last]);
        }
        list.pop_back();
        delete removed;
    }

    // Deletes the first entry that is this very pointer; nothing for a null
    // pointer or one that is not in the list.
    void Remove(T* item, bool keepOrder)
    {
        if (!item) {
            return;
        }
        int position = -1;
        for (int i = 0; i < Count(); ++i) {
            if ((*FList)[i] == item) {
                position = i;
                break;
            }
        }
        Delete(position, keepOrder);
    }

    // Takes the first entry that is this very pointer out of the list without
    // deleting it, for an item that must outlive its place in the list (a
    // window still inside its own close notification). True when it was
    // there; the caller owns it then.
    bool Extract(T* item)
    {
        for (auto it = FList->begin(); it != FList->end(); ++it) {
            if (*it == item) {
                FList->erase(it);
                return true;
            }
        }
        return false;
    }

    // Deletes every item, first to last.
    void Clear()
    {
        for (T* item : *FList) {
            delete item;
        }
        FList->clear();
    }

private:
    const std::unique_ptr<std::vector<T*>> FList;
};

} // namespace arx
