using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.Serialization;

namespace ZorvaEngine
{
    // Lets the class library's object serializer write and read generic lists
    // and dictionaries through surrogates.
    public class CollectionSurrogateSelector : ISurrogateSelector
    {
        public CollectionSurrogateSelector()
        {
        }

        public ISerializationSurrogate GetSurrogate(Type type, StreamingContext context, out ISurrogateSelector selector)
        {
            if (!type.IsGenericType)
            {
                selector = null;
                return null;
            }
            Type definition = type.GetGenericTypeDefinition();
            if (definition == typeof(List<>))
            {
                selector = this;
                return GenericListSurrogate.sharedInstance;
            }
            if (definition == typeof(Dictionary<,>))
            {
                selector = this;
                Type surrogate = typeof(GenericDictionarySurrogate<,>).MakeGenericType(type.GetGenericArguments());
                return Activator.CreateInstance(surrogate) as ISerializationSurrogate;
            }
            selector = null;
            return null;
        }

        public void ChainSelector(ISurrogateSelector selector)
        {
            throw new NotImplementedException();
        }

        public ISurrogateSelector GetNextSelector()
        {
            throw new NotImplementedException();
        }
    }

    // A generic list as its count, a typed array of its items and a version,
    // under the names of the list's own fields.
    public class GenericListSurrogate : ISerializationSurrogate
    {
        public static readonly GenericListSurrogate sharedInstance = new GenericListSurrogate();

        private const string CountEntry = "_size";
        private const string ItemsEntry = "_items";
        private const string VersionEntry = "_version";

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            IList list = (IList)obj;
            info.AddValue(CountEntry, list.Count);
            info.AddValue(ItemsEntry, ArrayFromList(list));
            info.AddValue(VersionEntry, 0);
        }

        // Returns a new list of the object's type; the object passed in is left as it is.
        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
        {
            IList list = (IList)Activator.CreateInstance(obj.GetType());
            int size = info.GetInt32(CountEntry);
            if (size == 0)
                return list;
            IEnumerator items = ((IEnumerable)info.GetValue(ItemsEntry, typeof(IEnumerable))).GetEnumerator();
            for (int i = 0; i < size; i++)
            {
                if (!items.MoveNext())
                    throw new InvalidOperationException("The list's stored items are fewer than its stored count.");
                list.Add(items.Current);
            }
            return list;
        }

        public static Array ArrayFromList(IList list)
        {
            Array array = Array.CreateInstance(list.GetType().GetGenericArguments()[0], list.Count);
            list.CopyTo(array, 0);
            return array;
        }
    }

    // A generic dictionary in its own serialized form; read back through its
    // comparer and key-value pairs.
    public class GenericDictionarySurrogate<TKey, TValue> : ISerializationSurrogate
    {
        // The names the dictionary's own serialized form uses.
        private const string ComparerEntry = "Comparer";
        private const string PairsEntry = "KeyValuePairs";

        public GenericDictionarySurrogate()
        {
        }

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            ((Dictionary<TKey, TValue>)obj).GetObjectData(info, context);
        }

        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
        {
            IEqualityComparer<TKey> comparer = (IEqualityComparer<TKey>)info.GetValue(ComparerEntry, typeof(IEqualityComparer<TKey>));
            Dictionary<TKey, TValue> dictionary = new Dictionary<TKey, TValue>(comparer);
            // An empty dictionary writes no pairs entry.
            if (info.MemberCount > 3)
            {
                KeyValuePair<TKey, TValue>[] pairs =
                    (KeyValuePair<TKey, TValue>[])info.GetValue(PairsEntry, typeof(KeyValuePair<TKey, TValue>[]));
                if (pairs != null)
                    foreach (KeyValuePair<TKey, TValue> pair in pairs)
                        dictionary.Add(pair.Key, pair.Value);
            }
            return dictionary;
        }
    }
}
